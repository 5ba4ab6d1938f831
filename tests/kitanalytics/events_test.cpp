// The game's events against the catalogue, the counters they raise and the
// summary texts.
#include "analytics_fixture.h"
#include "tests/expect_log.h"

namespace analyticstest {
namespace {

using engine::sdk::AnalyticsBackends;
using PelmoraSDKSlim::Product;
using PelmoraSDKSlim::PurchaseFailureReason;

// These are the parameter keys that launch, start and complete events carry to Firebase. Their
// order is part of the check, because Keys returns them in the order the journal line holds them.
const std::vector<std::string> k_Standard = {"GameLaunchCount", "BestDistance", "BestLevel", "Diamonds"};

// The json alias is ordered_json, so iteration follows insertion order rather than the alphabet.
// Comparing the result with a vector therefore checks the order of the parameters as well as their
// presence.
std::vector<std::string> Keys(const json& params) {
    std::vector<std::string> keys;
    for (auto it = params.begin(); it != params.end(); ++it) keys.push_back(it.key());
    return keys;
}

// Each test starts with a launch that is already past the asynchronous start-up, so every back-end
// takes events, and it looks only at what it sends itself.
class EventsTest : public AnalyticsTest {
protected:
    // The steps depend on their order. Waiting out the latency lets the back-ends become usable,
    // and the line count is taken last so that start-up lines, the launch event among them, stay
    // out of NewEvents. The level is set after the launch, and the value 4 is what the expected
    // texts below contain.
    void SetUp() override {
        AnalyticsTest::SetUp();
        LaunchApp();
        PastLatency();
        Storage().CurrentLevel = 4;
        m_first = Journal().size();
    }
    // Event lines written since SetUp.
    std::vector<json> NewEvents(const std::string& backend) const {
        // The file is read again on each call, so a vector obtained earlier does not grow with
        // later events. Skipping by index works because the journal is only appended to during a
        // launch.
        std::vector<json> all = Journal(), out;
        for (size_t i = m_first; i < all.size(); ++i)
            if (all[i].contains("event") && all[i]["backend"] == backend) out.push_back(all[i]);
        return out;
    }

    size_t m_first = 0;
};

// The entries run in the order listed and share one session, so their texts depend on each other.
// The launch entry expects TotalAttempts: 0, the fail entry then raises both attempt counters, and
// the exception entry at the end expects SessionAttempts: 1 TotalAttempts: 1. Moving or adding a
// failed level changes the later texts.
TEST_F(EventsTest, EveryEventMatchesTheCatalogue) {
    sbtest::ExpectLogged logged("Exception: E");
    const Product product{"com.pelmora.coins", true, false, "T-1", "0.99"};
    struct Entry {
        const char* what;
        std::function<void()> send;
        std::string category, action, label;
        std::vector<std::string> params;  // empty: the app-analytics SDK gets {action: label}
    };
    // A failed level reports the four standard keys first and then the two attempt counters, six
    // in all.
    std::vector<std::string> failedParams = k_Standard;
    failedParams.insert(failedParams.end(), {"SessionAttempts", "TotalAttempts"});
    // The tail prints the fields of the product above, with booleans as True and False. It is
    // compared character by character, so its spelling and spacing have to match the text the
    // service builds.
    const std::string purchaseTail =
        "Product Id: com.pelmora.coins availableToPruchase: True hasReceipt: False transactionID: T-1 metadata: 0.99";
    // The purchase lambdas capture the product by reference and run in the loop below, while it is
    // still in scope.
    const std::vector<Entry> catalogue = {
        {"launch", [] { Analytics().OnAppLaunch(); }, "OnAppLaunch",
         "GameLaunch: 1 CurrentLevel: 4 TotalAttempts: 0 TotalVideosWatched: 0 FbIds:  ", "None", k_Standard},
        {"start", [] { Analytics().LevelStarted(); }, "LevelStarted", "LevelId", "4", k_Standard},
        {"complete", [] { Analytics().LevelCompleted(); }, "LevelCompleted", "LevelId", "4", k_Standard},
        {"fail", [] { Analytics().LevelFailed(); }, "LevelFailed", "LevelId", "4", failedParams},
        {"purchase", [&] { Analytics().OnIAP_PurchaseComplete(&product); }, "iAP",
         "Purchase Complete-com.pelmora.coins", "OnPurchaseComplete - IsRestore: False " + purchaseTail, {}},
        {"purchase failed", [&] { Analytics().OnIAP_PurchaseFailed(&product, PurchaseFailureReason::UserCancelled); },
         "iAP", "Purchase Failed-com.pelmora.coins",
         "OnPurchaseFailed - IsRestore: False, Reason: UserCancelled, " + purchaseTail, {}},
        {"restore", [&] { Analytics().OnIAP_PurchaseRestoreComplete(&product); }, "iAP",
         "Restore Complete-com.pelmora.coins", "OnPurchaseRestoreComplete - IsRestore: True " + purchaseTail, {}},
        {"restore failed",
         [&] { Analytics().OnIAP_PurchaseRestoreFailed(&product, PurchaseFailureReason::PaymentDeclined); }, "iAP",
         "Restore Failed-com.pelmora.coins",
         "OnPurchaseRestoreFailed - IsRestore: True, Reason: PaymentDeclined, " + purchaseTail, {}},
        {"rate yes", [] { Analytics().LogRateUsEvent(true); }, "RateUs", "True", "None", {}},
        {"rate no", [] { Analytics().LogRateUsEvent(false); }, "RateUs", "False", "None", {}},
        {"open url", [] { Analytics().LogOpenUrlEvent(); }, "OpenUrlAppPage", "None", "None", {}},
        {"exception", [] { engine::Log::Exception("E", "Frame()"); }, "UnHandledException",
         "Exception: E\nFrame()\n", "Session Details: CurrentLevel: 4 SessionAttempts: 1 TotalAttempts: 1", {}},
    };
    for (const Entry& e : catalogue) {
        SCOPED_TRACE(e.what);
        // Counts taken before sending let each entry prove that it added exactly one event, and
        // the assertions on them also guarantee that back() has an element to return.
        const size_t trackerBefore = NewEvents("GoogleAnalytics").size();
        const size_t firebaseBefore = NewEvents("Firebase").size();
        e.send();
        std::vector<json> tracker = NewEvents("GoogleAnalytics");
        ASSERT_EQ(tracker.size(), trackerBefore + 1);
        const json& t = tracker.back();
        EXPECT_EQ(t["call"], "LogEvent");
        EXPECT_EQ(t["event"], e.category);
        EXPECT_EQ(t["action"], e.action);
        EXPECT_EQ(t["label"], e.label);
        EXPECT_EQ(t["value"], 0);

        std::vector<json> firebase = NewEvents("Firebase");
        ASSERT_EQ(firebase.size(), firebaseBefore + 1);
        const json& f = firebase.back();
        EXPECT_EQ(f["event"], e.category);
        // An event without parameters of its own falls back to one pair made of action and label.
        // For "rate yes" that is {"True": "None"}, while "start" sends the standard keys instead.
        if (e.params.empty())
            EXPECT_EQ(f["params"], (json{{e.action, e.label}}));
        else
            EXPECT_EQ(Keys(f["params"]), e.params);

        const json social = NewEvents("Facebook").back();
        EXPECT_EQ(social["event"], e.category);
        // The label "None" means there is no label, and the pair then moves up one level to
        // category and action. "rate yes" gives {"RateUs": "True"}, whereas "start" gives
        // {"LevelId": "4"}.
        const json socialParams = e.label == "None" ? json{{e.category, e.action}} : json{{e.action, e.label}};
        EXPECT_EQ(social["params"], socialParams);
        const json builtIn = NewEvents("UnityAnalytics").back();
        EXPECT_EQ(builtIn["event"], e.category);
        // The built-in service gets no such special case, so "rate yes" arrives as {"True":
        // "None"}.
        EXPECT_EQ(builtIn["params"], (json{{e.action, e.label}}));
    }
}

// The counters are raised before the event is built, so the first failure already reports 11 and
// the third reports 13. The session counter starts from 0 and ends at 3.
TEST_F(EventsTest, ThreeFailedLevelsFromTenStoredAttempts) {
    Storage().SetTotalAttempts(10);
    for (int i = 0; i < 3; ++i) Analytics().LevelFailed();
    EXPECT_EQ(Storage().SessionAttempts, 3);
    EXPECT_EQ(Storage().TotalAttempts(), 13);
    // Reading the preference directly shows that the total was stored and not merely held in
    // memory.
    EXPECT_EQ(engine::Prefs().GetInt("TotalAttempts", 0), 13);

    std::vector<json> failed = NewEvents("Firebase");
    ASSERT_EQ(failed.size(), 3u);
    EXPECT_EQ(failed[2]["params"]["SessionAttempts"], "3");
    EXPECT_EQ(failed[2]["params"]["TotalAttempts"], "13");
    EXPECT_EQ(failed[0]["params"]["TotalAttempts"], "11");
    std::vector<json> progression = NewEvents("GameAnalytics");
    ASSERT_EQ(progression.size(), 3u);
    EXPECT_EQ(progression[0]["event"], "Fail");
    EXPECT_EQ(progression[0]["progression"], "4");
    EXPECT_EQ(Analytics().m_SessionDetails(), "CurrentLevel: 4 SessionAttempts: 3 TotalAttempts: 13");
}

// The level is read when each event is sent, so changing it between the two calls gives
// progression 4 for the start and 5 for the completion.
TEST_F(EventsTest, LevelEventsSendProgressionEvents) {
    Analytics().LevelStarted();
    Storage().CurrentLevel = 5;
    Analytics().LevelCompleted();
    std::vector<json> progression = NewEvents("GameAnalytics");
    ASSERT_EQ(progression.size(), 2u);
    EXPECT_EQ(progression[0]["event"], "Start");
    EXPECT_EQ(progression[0]["progression"], "4");
    EXPECT_EQ(progression[1]["event"], "Complete");
    EXPECT_EQ(progression[1]["progression"], "5");
    EXPECT_EQ(NewEvents("UnityAnalytics")[1]["params"], (json{{"LevelId", "5"}}));
}

// Values travel as strings, without trailing zeros and with their sign: 0 prints as "0", 12.5 as
// "12.5" and -3 as "-3". Each round sends one event, so back() is the one for the current
// distance.
TEST_F(EventsTest, StandardParametersPrintStoredValues) {
    const std::vector<std::pair<float, std::string>> distances = {{0.f, "0"}, {152.25f, "152.25"}, {12.5f, "12.5"}};
    Storage().SetBestLevel(7);
    Storage().SetDiamonds(-3);
    for (const auto& [distance, text] : distances) {
        Storage().SetBestDistance(distance);
        Analytics().LevelStarted();
        const json params = NewEvents("Firebase").back()["params"];
        EXPECT_EQ(params, (json{{"GameLaunchCount", "1"}, {"BestDistance", text}, {"BestLevel", "7"},
                                {"Diamonds", "-3"}}));
    }
}

// Two id places are printed with a space between them, and a missing id leaves its place empty. No
// ids therefore end in two spaces, one id ends in a single space, and a third id is dropped.
TEST_F(EventsTest, LaunchDetailsShowTheSocialAppIds) {
    Storage().SetTotalAttempts(6);
    Storage().SetTotalVideosWatched(2);
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "FbIds:  "},
        {{"1234"}, "FbIds: 1234 "},
        {{"1234", "5678"}, "FbIds: 1234 5678"},
        {{"1234", "5678", "9"}, "FbIds: 1234 5678"},
    };
    for (const auto& [ids, tail] : cases) {
        AnalyticsBackends::Shared().Social().SetAppIds(ids);
        EXPECT_EQ(Analytics().m_GameLaunchDetails(),
                  "GameLaunch: 1 CurrentLevel: 4 TotalAttempts: 6 TotalVideosWatched: 2 " + tail);
    }
}

TEST_F(EventsTest, PurchaseRecordsTheItemOnlyForACompletedPurchase) {
    const Product good{"gem_pack", false, true, "TX9", "4.49"};
    const Product oddPrice{"gem_pack", false, true, "TX10", "4,49"};
    Analytics().OnIAP_PurchaseComplete(&good);
    Analytics().OnIAP_PurchaseComplete(&oddPrice);
    Analytics().OnIAP_PurchaseRestoreComplete(&good);
    Analytics().OnIAP_PurchaseFailed(&good, PurchaseFailureReason::Unknown);
    Analytics().OnIAP_PurchaseComplete(nullptr);
    Analytics().OnIAP_PurchaseFailed(nullptr, PurchaseFailureReason::Unknown);

    std::vector<json> items;
    // Indexing a const json requires the key to exist, so this loop relies on every journal line
    // having a "call" field.
    for (const json& line : Journal())
        if (line["call"] == "LogItem") items.push_back(line);
    ASSERT_EQ(items.size(), 2u);
    // Comparing dumps fixes the key order and the number formatting too. The time is copied from
    // the actual line because it is not what is being tested.
    EXPECT_EQ(items[0].dump(), json({{"time", items[0]["time"]},
                                     {"backend", "GoogleAnalytics"},
                                     {"call", "LogItem"},
                                     {"transactionId", "TX9"},
                                     {"name", "gem_pack"},
                                     {"sku", "0"},
                                     {"category", "iAP"},
                                     {"price", 4.49},
                                     {"quantity", 1}})
                                   .dump());
    // A price text with a decimal comma is recorded as 0, not cut down to 4, and the item itself
    // is still written.
    EXPECT_EQ(items[1]["price"], 0.0);
    EXPECT_EQ(NewEvents("GoogleAnalytics").size(), 4u);  // the absent products sent nothing
    EXPECT_TRUE(Logged("Log: OnPurchaseComplete - IsRestore: False Product Id: gem_pack availableToPruchase: False "
                       "hasReceipt: True transactionID: TX9 metadata: 4.49"));

    // Without the tracker the item is skipped; the event went out to the others.
    AnalyticsBackends::Shared().SetTrackerPresent(false);
    Analytics().OnIAP_PurchaseComplete(&good);
    // Four earlier calls had a product, and this one makes five.
    EXPECT_EQ(NewEvents("UnityAnalytics").size(), 5u);
    size_t itemsAfter = 0;
    for (const json& line : Journal()) itemsAfter += line["call"] == "LogItem";
    EXPECT_EQ(itemsAfter, 2u);
}

// The flags decide who gets the event, but the item record goes to the tracker regardless. The
// item line has no "event" field, which is why NewEvents stays empty while CountCalls finds it.
TEST_F(EventsTest, ItemRecordIgnoresTheFlags) {
    Analytics().AnalyticsServies = eAnalyticsServices::Firebase;
    const Product p{"x", true, true, "T", "1"};
    Analytics().OnIAP_PurchaseComplete(&p);
    EXPECT_TRUE(NewEvents("GoogleAnalytics").empty());
    EXPECT_EQ(CountCalls("GoogleAnalytics", "LogItem"), 1u);
}

}  // namespace
}  // namespace analyticstest
