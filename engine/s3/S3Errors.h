#pragma once
// How a finished transfer becomes the kit's error outputs. Internal to engine/s3.

#include "engine/s3/S3Transfer.h"
#include "engine/s3/S3Types.h"

namespace kelvo::s3 {

struct FS3Outcome {
  bool bSuccess = false;
  ES3Error Error = ES3Error::NONE;
  FString Message;
};

// Success is a whole 2xx reply; anything else says why.
FS3Outcome OutcomeOf(const FS3TransferResult& Result);

}  // namespace kelvo::s3
