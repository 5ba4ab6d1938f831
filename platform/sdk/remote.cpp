/*
 * Maps the remote-config fetch enums to fixed lower-case names with static storage, so callers
 * never free them.
 */
#include "platform/sdk/remote.h"

namespace engine::sdk {

const char* LastFetchStatusName(LastFetchStatus status) {
    switch (status) {
        case LastFetchStatus::Success: return "success";
        case LastFetchStatus::Failure: return "failure";
        case LastFetchStatus::Pending: return "pending";
    }
    // Reached only by a number outside the enum; it then reads as not finished.
    return "pending";
}

const char* FetchFailureReasonName(FetchFailureReason reason) {
    switch (reason) {
        case FetchFailureReason::Invalid: return "invalid";
        case FetchFailureReason::Throttled: return "throttled";
        case FetchFailureReason::Error: return "error";
    }
    return "invalid";
}

}  // namespace engine::sdk
