#pragma once
// What the ads service and its adapters report to analytics and storage.
#include <string>
#include <string_view>

namespace PelmoraSDKSlim {

// One event through the registry's analytics service, value 0 and no
// parameters; nothing is sent (one error line) when the service is missing.
void LogAdsEvent(const std::string& i_Category, const std::string& i_Action, const std::string& i_Label);

// Adds 1 to the stored TotalVideosWatched and returns the new total (0, with
// an error line, when there is no storage service).
int CountVideoWatched();
// The stored TotalVideosWatched (0 without a storage service).
int VideosWatched();

// An id or key as log lines show it: only its last four characters, and
// nothing of one shorter than eight; an empty one stays empty.
std::string MaskedId(std::string_view i_Id);

}  // namespace PelmoraSDKSlim
