// Test sources of the KELVO module share gtest_main; this file keeps the target non-empty.
