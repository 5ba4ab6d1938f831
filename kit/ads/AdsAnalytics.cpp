/*
 * Helpers that look their service up in the registry on each call, so none of them holds a pointer
 * that could outlive the service.
 */
#include "kit/ads/AdsAnalytics.h"

#include "kit/analytics/AnalyticsManager.h"
#include "kit/core/Managers.h"
#include "kit/core/StorageManager.h"
#include "platform/engine/log.h"

namespace PelmoraSDKSlim {

void LogAdsEvent(const std::string& i_Category, const std::string& i_Action, const std::string& i_Label) {
    AnalyticsManager* analytics = Managers::Instance()->Analytics.get();
    if (!analytics) {
        engine::Log::Error("Ads: no analytics service; event " + i_Category + " / " + i_Action + " not sent");
        return;
    }
    analytics->LogEvent(i_Category, i_Action, i_Label, 0, {});
}

int CountVideoWatched() {
    StorageManager* storage = Managers::Instance()->Storage.get();
    if (!storage) {
        engine::Log::Error("Ads: no storage service; the watched video is not counted");
        return 0;
    }
    return storage->AddTotalVideosWatched(1);
}

int VideosWatched() {
    StorageManager* storage = Managers::Instance()->Storage.get();
    // A plain read: a missing service gives 0 without the error line that CountVideoWatched logs.
    return storage ? storage->TotalVideosWatched() : 0;
}

std::string MaskedId(std::string_view i_Id) {
    if (i_Id.empty()) return {};
    // Four characters would be more than half of so short an id, so it is hidden whole: "abc1234"
    // gives "****", while "abcd1234" gives "****1234".
    if (i_Id.size() < 8) return "****";
    return "****" + std::string(i_Id.substr(i_Id.size() - 4));
}

}  // namespace PelmoraSDKSlim
