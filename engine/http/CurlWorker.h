#pragma once
// The one thread that runs every HTTP transfer through a libcurl multi handle.
// Internal to engine/http: requests hand it transfers, it reports through the
// transfers' callbacks on its own thread.

#include "engine/http/CurlMultiWorker.h"
#include "engine/http/HttpTransfer.h"

namespace kelvo::http {

struct FHttpCurlActive;

class FCurlWorker : public TCurlMultiWorker<FHttpCurlActive, FHttpTransfer, FTransferResult> {};

}  // namespace kelvo::http
