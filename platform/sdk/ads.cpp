/*
 * Turns a rewarded video's result into fixed text, with "?" for a value outside the enum.
 */
#include "platform/sdk/ads.h"

namespace engine::sdk {

const char* ShowResultName(ShowResult result) {
    switch (result) {
        case ShowResult::Failed: return "Failed";
        case ShowResult::Skipped: return "Skipped";
        case ShowResult::Finished: return "Finished";
    }
    return "?";
}

}  // namespace engine::sdk
