#pragma once
// The one thread that runs the S3 kit's requests through a libcurl multi
// handle. Internal to engine/s3.

#include "engine/http/CurlMultiWorker.h"
#include "engine/s3/S3Transfer.h"

namespace kelvo::s3 {

struct FS3CurlActive;

class FS3CurlWorker : public kelvo::http::TCurlMultiWorker<FS3CurlActive, FS3Transfer, FS3TransferResult> {
 public:
  // The worker of the process, started on first use.
  static FS3CurlWorker& Get();
};

}  // namespace kelvo::s3
