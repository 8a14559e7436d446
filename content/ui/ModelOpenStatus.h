#pragma once
// What the menu band says about opening a model: "Opened X" only when X
// opened, otherwise why it did not.

#include "engine/core/String.h"

class ASubjectActor;

namespace kelvo::content {

// Why FileName cannot be opened, known before trying; empty when it may open.
FString WhyModelCannotOpen(const FString& FileName);

// The band's line once an import of FileName into Subject has run.
FString DescribeModelOpen(const ASubjectActor& Subject, const FString& FileName);

}  // namespace kelvo::content
