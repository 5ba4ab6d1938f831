/*
 * Runs the kit's small helpers on fixed inputs: store links, deep child lookup, indexed access,
 * callbacks, pointer and object utilities, money rounding and canvas coordinates. Side effects are
 * read back from engine-wide records, namely the captured log and the list of opened URLs, so a
 * test clears or measures these just before the call it checks. Analytics events are seen through
 * a recording manager, which has to be registered as a template before the scene launches. Its
 * list is static, so it outlives the component and must be emptied between cases.
 */
#include "kit/core/ExtensionMethods.h"
#include "kit/core/Money.h"
#include "kit/core/ObjectExtensions.h"
#include "kit/core/Utils.h"
#include "kit_fixture.h"
#include "platform/engine/input.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "tests/expect_log.h"

namespace kittest {

// One logged event. The parameters are reduced to their count, and the defaulted comparison lets
// whole lists of events be checked with one EXPECT_EQ.
struct SentEvent {
    std::string category, action, label;
    int64_t value;
    size_t parameters;
    bool operator==(const SentEvent&) const = default;
};

// Records what reaches the analytics service.
class RecordingAnalytics : public PelmoraSDKSlim::AnalyticsManager {
public:
    // Static because the component is created inside the template's factory, and the tests never
    // hold a pointer to it.
    static inline std::vector<SentEvent> sent;
    void LogEvent(const std::string& category, const std::string& action, const std::string& label, int64_t value,
                  const std::vector<PelmoraSDKSlim::kv>& parameters) override {
        sent.push_back({category, action, label, value, parameters.size()});
    }
};

namespace {

using namespace PelmoraSDKSlim;
using engine::GameObject;
using engine::Transform;

class UtilsTest : public KitTest {
protected:
    // The template has to be in place before Launch, so that the manager the launch creates is the
    // recording one. The list is cleared first so that events from an earlier test don't count.
    void LaunchWithRecordingAnalytics() {
        RecordingAnalytics::sent.clear();
        engine::Resources::RegisterTemplate("AnalyticsManager", [] {
            GameObject* go = GameObject::Create("AnalyticsManager");
            go->AddComponent<RecordingAnalytics>();
            return go;
        });
        Launch();
    }
    // Siblings keep the order in which they are added here, and the lookup test depends on that
    // order.
    static GameObject* Child(GameObject* parent, const char* name) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetParent(parent->transform(), false);
        return go;
    }
};

TEST_F(UtilsTest, OpenUrlStoreOpensOnlyAValidPackageAndReportsIt) {
    // The errors this test provokes on purpose. The second entry is only the start of a line, so
    // it covers both the "is Empty" and the "is not a package name" message.
    sbtest::ExpectLogged logged({"Error: OpenStore: market://details?id=com.pelmora.skybounce_2",
                                 "Error: Utils-OpenUrlStore GooglePlayId is"});
    LaunchWithRecordingAnalytics();
    struct Case {
        std::string id;
        std::vector<std::string> log;
        bool opened;
    };
    const std::string refused =
        "Error: Utils-OpenUrlStore GooglePlayId is not a package name (letters, digits, '_' and '.'); refused";
    // Each refused id holds a character outside letters, digits, '_' and '.', such as the space
    // and '=' in "com.x id=y". The expected message does not repeat the id, so the line break in
    // one of them cannot begin a log line of its own.
    const Case cases[] = {
        {"", {"Error: Utils-OpenUrlStore GooglePlayId is Empty"}, false},
        {"com.pelmora.skybounce_2", {"Error: OpenStore: market://details?id=com.pelmora.skybounce_2"}, true},
        {"com.x&referrer=evil", {refused}, false},
        {"com.x/../../other", {refused}, false},
        {"com.x id=y", {refused}, false},
        {"com.x\nOpenStore: fake", {refused}, false},
        {"intent://x#Intent;end", {refused}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        engine::Log::ClearCaptured();
        RecordingAnalytics::sent.clear();
        // The list of opened URLs grows over the cases, so each case checks the growth from this
        // count and not the total.
        const size_t opened = engine::Application::OpenedURLs().size();
        Utils::OpenUrlStore(c.id, "ignored");
        std::vector<std::string> errors;
        // Only error lines are compared; lines of other levels may appear without failing the
        // case.
        for (const std::string& l : engine::Log::Captured())
            if (l.starts_with("Error: ")) errors.push_back(l);
        EXPECT_EQ(errors, c.log);
        if (c.opened) {
            ASSERT_EQ(engine::Application::OpenedURLs().size(), opened + 1);
            EXPECT_EQ(engine::Application::OpenedURLs().back(), "market://details?id=" + c.id);
            EXPECT_EQ(RecordingAnalytics::sent, (std::vector<SentEvent>{{"OpenStoreURL", c.id, "None", 0, 0}}));
        } else {
            EXPECT_EQ(engine::Application::OpenedURLs().size(), opened);
            EXPECT_TRUE(RecordingAnalytics::sent.empty());
        }
    }
}

TEST_F(UtilsTest, GetUrlStoreBuildsTheLinkOrAnswersEmpty) {
    sbtest::ExpectLogged logged("Error: Utils-GetUrlStore GooglePlayId is");
    EXPECT_EQ(Utils::GetUrlStore("com.pelmora.skybounce", ""), "market://details?id=com.pelmora.skybounce");
    // The second id is no fallback: with the first one empty the answer is empty, even though
    // "123" is given.
    EXPECT_EQ(Utils::GetUrlStore("", "123"), "");
    EXPECT_TRUE(Logged("Error: Utils-GetUrlStore GooglePlayId is Empty"));
    EXPECT_EQ(Utils::GetUrlStore("a?b", ""), "");
    EXPECT_EQ(Utils::GetFuncName("OpenUrlStore"), "OpenUrlStore");
}

TEST_F(UtilsTest, FindDeepChildPrefersDirectChildrenThenTheEarliestSubtree) {
    sbtest::ExpectLogged logged("Error: FindDeepChild didn't find: 'Nope' on GameObject: 'Root'");
    GameObject* root = GameObject::Create("Root");
    GameObject* a = Child(root, "A");
    // The tree is Root with A > A1 > Target and B > Target, so the match under A lies one level
    // deeper than the one under B.
    GameObject* deepInA = Child(Child(a, "A1"), "Target");
    GameObject* b = Child(root, "B");
    Child(b, "Target");
    // The deeper match wins because A's whole subtree is searched before B's. A breadth-first
    // search would return B's child and fail here.
    EXPECT_EQ(ExtensionMethods::FindDeepChild(root->transform(), "Target"), deepInA->transform());
    // Added last, after A and B, yet it is found first: the direct children are compared before
    // any subtree is entered.
    GameObject* direct = Child(root, "Target");
    EXPECT_EQ(ExtensionMethods::FindDeepChild(root->transform(), "Target"), direct->transform());
    EXPECT_EQ(ExtensionMethods::FindDeepChild(nullptr, "Target"), nullptr);

    // Typed forms: the object itself, or its component.
    EXPECT_EQ(ExtensionMethods::FindDeepChild<GameObject>(root->transform(), "A1"), deepInA->transform()->parent()->gameObject());
    // Cleared so that the empty log below speaks for the next lookup alone.
    engine::Log::ClearCaptured();
    EXPECT_EQ(ExtensionMethods::FindDeepChild<engine::Image>(root->transform(), "A1"), nullptr);
    EXPECT_TRUE(engine::Log::Captured().empty());  // found, just without an image
    EXPECT_EQ(ExtensionMethods::FindDeepChild<engine::Image>(root->transform(), "Nope"), nullptr);
    EXPECT_EQ(engine::Log::Captured(),
              std::vector<std::string>{"Error: FindDeepChild didn't find: 'Nope' on GameObject: 'Root'"});
}

TEST_F(UtilsTest, GetItemAndInvokeSafeAreSafeWithBadIndexesAndEmptyCallbacks) {
    const std::vector<std::string> list = {"a", "b"};
    EXPECT_EQ(ExtensionMethods::GetItem(list, 0), "a");
    EXPECT_EQ(ExtensionMethods::GetItem(list, 1), "b");
    // An index below zero or past the end gives a default-constructed element: an empty string
    // here, 0 for the int list below.
    EXPECT_EQ(ExtensionMethods::GetItem(list, -1), "");
    EXPECT_EQ(ExtensionMethods::GetItem(list, 2), "");
    EXPECT_EQ(ExtensionMethods::GetItem(std::vector<int>{}, 0), 0);

    std::string got;
    // Calling an empty std::function throws std::bad_function_call, so these three lines pass
    // simply by returning.
    ExtensionMethods::InvokeSafe(std::function<void()>{});
    ExtensionMethods::InvokeSafe(std::function<void(const std::string&)>{}, "x");
    ExtensionMethods::InvokeSafe(std::function<void(int, bool)>{}, 1, true);
    ExtensionMethods::InvokeSafe(std::function<void()>([&] { got += "0"; }));
    ExtensionMethods::InvokeSafe(std::function<void(const std::string&)>([&](const std::string& s) { got += s; }), "1");
    // The callbacks append in turn "0", "1" and "2t", which shows that each ran once and got its
    // arguments in order.
    ExtensionMethods::InvokeSafe(std::function<void(int, bool)>([&](int n, bool b) { got += std::to_string(n) + (b ? "t" : "f"); }), 2, true);
    EXPECT_EQ(got, "012t");
}

enum class Fruit { Apple, Pear, Plum };

}  // namespace
}  // namespace kittest

// A specialisation must be declared in a namespace that encloses its template, so kittest is
// closed before it and reopened after. It must also precede the first use of the length. The 3 is
// written by hand and has to follow the number of enumerators in Fruit.
template <>
struct PelmoraSDKSlim::EnumLength<kittest::Fruit> : std::integral_constant<int, 3> {};

namespace kittest {
namespace {

struct Record {
    std::string name;
    std::vector<int> values;
};
// The JSON library finds this pair by argument-dependent lookup, so both must stay in Record's
// namespace. Reading uses at(), which throws when a key is absent.
void to_json(nlohmann::json& j, const Record& r) { j = {{"name", r.name}, {"values", r.values}}; }
void from_json(const nlohmann::json& j, Record& r) {
    j.at("name").get_to(r.name);
    j.at("values").get_to(r.values);
}

// The virtual destructor makes the type polymorphic, so an object reached through a Base pointer
// still carries its run-time type.
struct Base {
    virtual ~Base() = default;
};
struct Derived : Base {};

TEST_F(UtilsTest, UtilitiesWithoutACallerDoWhatTheySay) {
    bool flag = false;
    Utils::ToggleBool(flag);
    EXPECT_TRUE(flag);
    static_assert(Utils::GetEnumLength<Fruit>() == 3);

    Mesh mesh;
    mesh.vertices = {{0, 0}, {1, 0}, {0, 1}};
    Utils::SetVertexColor(engine::Color::RGBA8(255, 0, 0), mesh);
    EXPECT_EQ(mesh.colors, std::vector<engine::Color>(3, engine::Color::RGBA8(255, 0, 0)));

    int x = 1, y = 2;
    // Nulls stand at the front, side by side in the middle and at the end. A loop that steps on
    // after erasing would skip the second of the pair. The survivors keep their order.
    std::vector<int*> list = {nullptr, &x, nullptr, nullptr, &y, nullptr};
    Utils::ClearNullInList(list);
    EXPECT_EQ(list, (std::vector<int*>{&x, &y}));
    std::map<std::string, int*> dic = {{"a", &x}, {"b", nullptr}, {"c", nullptr}};
    Utils::ClearNullInDic(&dic);
    EXPECT_EQ(dic, (std::map<std::string, int*>{{"a", &x}}));
    // A null map pointer is accepted as well; the line passes by returning.
    Utils::ClearNullInDic(static_cast<std::map<std::string, int*>*>(nullptr));
    std::unique_ptr<std::map<int, std::string>> sorted;
    // The first call creates the map, and the second empties the one that already exists.
    Utils::InitAndClearDic(sorted);
    ASSERT_TRUE(sorted);
    (*sorted)[3] = "c";
    Utils::InitAndClearDic(sorted);
    EXPECT_TRUE(sorted->empty());

    Derived d;
    Base* b = &d;
    Base plain;
    EXPECT_EQ(ObjectExtensions::As<Derived>(b), &d);
    EXPECT_EQ(ObjectExtensions::As<Derived>(&plain), nullptr);
    EXPECT_TRUE(ObjectExtensions::IsA<Derived>(b));
    EXPECT_TRUE(ObjectExtensions::IsNotA<Derived>(&plain));
    EXPECT_TRUE(ObjectExtensions::HasValue(b));
    EXPECT_FALSE(ObjectExtensions::HasValue(static_cast<Base*>(nullptr)));
    Record original{"r", {1, 2, 3}};
    std::unique_ptr<Record> copy = ObjectExtensions::Clone(&original);
    ASSERT_TRUE(copy);
    // Changing the original after the clone shows that the vector was copied and is not shared:
    // the copy still holds 1, 2, 3.
    original.values.push_back(4);
    EXPECT_EQ(copy->name, "r");
    EXPECT_EQ(copy->values, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ObjectExtensions::Clone(static_cast<Record*>(nullptr)), nullptr);

    Utils::QuitApplication();
    EXPECT_TRUE(engine::Engine::Get().QuitRequested());
}

TEST_F(UtilsTest, MoneyRoundsToCentsHalvesAwayFromZero) {
    // 2.675 and 1.005 have no exact binary form and are stored slightly low, so plain rounding of
    // the stored value would give 2.67 and 1.00. The expected texts follow the decimal as written.
    // 0.125 is exact, a true half.
    const std::pair<double, const char*> cases[] = {
        {2.675, "2.68"}, {-2.675, "-2.68"}, {1.005, "1.01"}, {0.004, "0.00"}, {-0.005, "-0.01"},
        {0.125, "0.13"}, {10, "10.00"},     {19.999, "20.00"}, {-3.14159, "-3.14"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(Money(value).ToString(), text) << value;
    EXPECT_EQ(Money(2.675).Cents(), 268);
    EXPECT_DOUBLE_EQ(Money(1.5).Value(), 1.5);
    EXPECT_EQ(Money::Parse("12.345")->ToString(), "12.35");
    EXPECT_FALSE(Money::Parse("1.2.3"));
    EXPECT_FALSE(Money::Parse(""));
    EXPECT_FALSE(Money::Parse("-"));
    // The largest amount in hundredths, and one past it however it is reached.
    EXPECT_EQ(Money::Parse("92233720368547758.07")->Cents(), std::numeric_limits<int64_t>::max());
    // 92233720368547758.075 fits by its first two decimals and passes the limit only when the half
    // cent rounds up to .08.
    for (const char* past : {"92233720368547758.08", "92233720368547758.075", "92233720368547759", "-92233720368547759",
                             "99999999999999999999999999"})
        EXPECT_FALSE(Money::Parse(past)) << past;
    // Converting NaN to an integer is undefined in C++, so it needs an answer of its own, which is
    // zero.
    EXPECT_EQ(Money(std::numeric_limits<double>::quiet_NaN()).Cents(), 0);
}

TEST_F(UtilsTest, UISpaceConversionsMapThroughTheCameraAndTheCanvas) {
    engine::Screen::width() = 1080;
    engine::Screen::height() = 1920;
    GameObject* cameraObject = GameObject::Create("Main Camera");
    cameraObject->SetTag("MainCamera");
    // The orthographic size is half the view's height: 5 world units cover 960 of the 1920 pixels,
    // or 192 pixels a unit.
    cameraObject->AddComponent<engine::Camera>()->orthographicSize = 5;
    GameObject* canvasObject = GameObject::Create("Canvas");
    canvasObject->AddComponent<engine::RectTransform>();
    auto* canvas = canvasObject->AddComponent<engine::Canvas>();
    // The screen's centre is the canvas's centre; canvas units are pixels at this size.
    engine::Vec3 p = Utils::ScreenToUISpace(canvas, {540 + 108, 960 - 96, 0});
    // Offsets count from the centre with y upwards: 648 - 540 = 108 and 864 - 960 = -96.
    EXPECT_NEAR(p.x, 108, 1e-3);
    EXPECT_NEAR(p.y, -96, 1e-3);
    // The top edge of the view (5 world units up) is 960 canvas units up.
    p = Utils::WorldToUISpace(canvas, {0, 5, 0});
    EXPECT_NEAR(p.x, 0, 1e-3);
    EXPECT_NEAR(p.y, 960, 1e-3);
}

}  // namespace
}  // namespace kittest
