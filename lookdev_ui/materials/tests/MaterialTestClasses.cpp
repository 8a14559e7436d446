/*
 * Implements the four reflected test classes in one source file, so that the header declaring them
 * can be shared by several test files.
 */
#include "lookdev_ui/materials/tests/MaterialTestFixture.h"

namespace kelvo::lookdev::test {
KELVO_IMPLEMENT_CLASS(UTestMaterialEdit, "TestMaterialEdit", "/Script/LookdevTests")
KELVO_IMPLEMENT_CLASS(UTestModelMatInst, "TestModelMatInst", "/Script/LookdevTests")
KELVO_IMPLEMENT_CLASS(UTestMaterialManager, "TestMaterialManager", "/Script/LookdevTests")
KELVO_IMPLEMENT_CLASS(AFakeSubject, "FakeSubject", "/Script/LookdevTests")
}  // namespace kelvo::lookdev::test
