/*
 * Turns a finished transfer into a success flag, an ES3Error and a message, and gives each error
 * value a printable name. OutcomeOf decides in three steps: the transport failure first, then the
 * HTTP status, then the reply body read as an S3 error document. ErrorForCode does the mapping for
 * replies that did arrive, preferring the service's own code and falling back on the status. The
 * functions keep no state, so a result can be judged on any thread.
 */
#include "engine/s3/S3Errors.h"

#include "engine/s3/S3Xml.h"

const char* LexToString(ES3Error Error) noexcept {
  switch (Error) {
    case ES3Error::NONE:
      return "NONE";
    case ES3Error::ACCESS_DENIED:
      return "ACCESS_DENIED";
    case ES3Error::INVALID_ACCESS_KEY_ID:
      return "INVALID_ACCESS_KEY_ID";
    case ES3Error::SIGNATURE_DOES_NOT_MATCH:
      return "SIGNATURE_DOES_NOT_MATCH";
    case ES3Error::NO_SUCH_BUCKET:
      return "NO_SUCH_BUCKET";
    case ES3Error::NO_SUCH_KEY:
      return "NO_SUCH_KEY";
    case ES3Error::INVALID_PARAMETER_VALUE:
      return "INVALID_PARAMETER_VALUE";
    case ES3Error::INTERNAL_FAILURE:
      return "INTERNAL_FAILURE";
    case ES3Error::SERVICE_UNAVAILABLE:
      return "SERVICE_UNAVAILABLE";
    case ES3Error::REQUEST_TIMEOUT:
      return "REQUEST_TIMEOUT";
    case ES3Error::NETWORK_CONNECTION:
      return "NETWORK_CONNECTION";
    case ES3Error::REQUEST_CANCELLED:
      return "REQUEST_CANCELLED";
    case ES3Error::INVALID_RESPONSE:
      return "INVALID_RESPONSE";
    case ES3Error::LOCAL_FILE:
      return "LOCAL_FILE";
    case ES3Error::UNKNOWN:
      return "UNKNOWN";
  }
  // Reached only for a value outside the enumerators. The switch has no default, so compilers can
  // warn when a new enumerator lacks a case.
  return "UNKNOWN";
}

namespace kelvo::s3 {
namespace {

// Named codes come before the status because they say more: a 404 with NoSuchBucket gives
// NO_SUCH_BUCKET, while a 404 with an empty code gives NO_SUCH_KEY.
ES3Error ErrorForCode(const FString& Code, int32 Status) {
  if (Code == "NoSuchKey") return ES3Error::NO_SUCH_KEY;
  if (Code == "NoSuchBucket") return ES3Error::NO_SUCH_BUCKET;
  if (Code == "AccessDenied") return ES3Error::ACCESS_DENIED;
  if (Code == "InvalidAccessKeyId") return ES3Error::INVALID_ACCESS_KEY_ID;
  if (Code == "SignatureDoesNotMatch") return ES3Error::SIGNATURE_DOES_NOT_MATCH;
  if (Code == "InvalidArgument" || Code == "InvalidRequest") return ES3Error::INVALID_PARAMETER_VALUE;
  if (Code == "RequestTimeout") return ES3Error::REQUEST_TIMEOUT;
  // Must stay above the test for 500 and up, which would otherwise turn a bare 503 into
  // INTERNAL_FAILURE.
  if (Code == "SlowDown" || Status == 503) return ES3Error::SERVICE_UNAVAILABLE;
  if (Code == "InternalError" || Status >= 500) return ES3Error::INTERNAL_FAILURE;
  if (Status == 404) return ES3Error::NO_SUCH_KEY;
  if (Status == 403) return ES3Error::ACCESS_DENIED;
  return ES3Error::UNKNOWN;
}

}  // namespace

FS3Outcome OutcomeOf(const FS3TransferResult& Result) {
  // A transport failure outranks the status: a reply cut short after its 200 line is still an
  // error.
  switch (Result.Failure) {
    case ES3TransportFailure::None:
      break;
    case ES3TransportFailure::TimedOut:
      return {false, ES3Error::REQUEST_TIMEOUT, "The storage request timed out: " + Result.ErrorText};
    case ES3TransportFailure::Cancelled:
      return {false, ES3Error::REQUEST_CANCELLED, "The storage request was cancelled"};
    case ES3TransportFailure::Truncated:
      return {false, ES3Error::NETWORK_CONNECTION, "The reply ended before its end: " + Result.ErrorText};
    case ES3TransportFailure::LocalFile:
      return {false, ES3Error::LOCAL_FILE, Result.ErrorText};
    case ES3TransportFailure::Refused:
      return {false, ES3Error::INVALID_PARAMETER_VALUE, Result.ErrorText};
    case ES3TransportFailure::Connection:
    case ES3TransportFailure::Tls:
    case ES3TransportFailure::Shutdown:
      return {false, ES3Error::NETWORK_CONNECTION, Result.ErrorText};
  }
  if (Result.Status >= 200 && Result.Status < 300) return {true, ES3Error::NONE, {}};
  FS3ErrorReply Reply;
  if (ParseErrorReply(Result.Body, Reply)) {
    FString Message = Reply.Code;
    // The separator appears only between two non-empty parts: code "NoSuchKey" with message "Gone"
    // gives "NoSuchKey: Gone", and without a code the message stands alone.
    if (!Reply.Message.empty()) Message += (Message.empty() ? "" : ": ") + Reply.Message;
    return {false, ErrorForCode(Reply.Code, Result.Status), std::move(Message)};
  }
  // The body held no error document, so the status alone decides: 500 becomes INTERNAL_FAILURE,
  // 302 becomes UNKNOWN.
  return {false, ErrorForCode({}, Result.Status), "The storage service answered " + kelvo::str::FromInt(Result.Status)};
}

}  // namespace kelvo::s3
