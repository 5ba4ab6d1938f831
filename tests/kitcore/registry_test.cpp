/*
 * Checks that the Managers registry and its services exist once per launch, in a fixed child
 * order, however the scene is built and however often it is reloaded. Scene builders create
 * objects and set fields; the creation steps run afterwards, when the registry adopts, orders or
 * instantiates its services and surplus copies destroy themselves. Destroyed objects can still be
 * examined right after a load, so tests look at them first and step a frame before counting what
 * is left. Templates live in the resources store and outlast an engine reset, so a test that
 * replaces them registers the regular ones again.
 */
#include <map>
#include <set>

#include "kit_fixture.h"
#include "tests/expect_log.h"

namespace kittest {
namespace {

using namespace PelmoraSDKSlim;
using engine::Engine;
using engine::GameObject;

// Names come in sibling order, so comparing the result checks position as well as presence.
std::vector<std::string> ChildNames(const GameObject* go) {
    std::vector<std::string> names;
    for (const engine::Transform* t : go->transform()->children()) names.push_back(t->gameObject()->name());
    return names;
}

// The index is the sibling position under the registry, from the splash screen at 0 to storage at
// 4.
const std::vector<std::string> k_ServiceOrder = {"SplashScreenManager", "AdsManager", "AnalyticsManager",
                                                 "RemoteSettingsManager", "StorageManager"};

class RegistryTest : public KitTest {};

TEST_F(RegistryTest, SurvivesSceneReloadWithOneOfEachServiceAndCountsEachLaunchOnce) {
    Launch();
    Managers* registry = Managers::Instance();
    EXPECT_EQ(registry->gameObject()->name(), "Managers");
    EXPECT_EQ(ChildNames(registry->gameObject()), k_ServiceOrder);
    ASSERT_TRUE(registry->Storage);
    EXPECT_EQ(registry->Storage->GameLaunchCount(), 1);
    EXPECT_TRUE(registry->gameObject()->dontDestroyOnLoad());
    // These values mark the running session: they last as long as this storage object does, which
    // shows below whether a reload kept it or put a new one in its place.
    registry->Storage->SessionAttempts = 3;
    registry->Storage->CurrentLevel = 2;
    StorageManager* storage = registry->Storage.get();

    // The reloaded scene brings a copy of the registry, which removes itself.
    ASSERT_TRUE(Engine::Get().LoadSceneNow("Gameplay"));
    std::vector<Managers*> registries;
    // Walks the engine's whole object list, because the copy is already destroyed and has to be
    // examined before a frame clears it away.
    for (const auto& go : Engine::Get().Objects())
        if (auto* m = go->GetComponent<Managers>()) registries.push_back(m);
    ASSERT_EQ(registries.size(), 2u);
    // Takes whichever isn't the original, so the test doesn't depend on the order of the list.
    Managers* copy = registries[0] == registry ? registries[1] : registries[0];
    EXPECT_TRUE(copy->IsDestroyed());
    EXPECT_TRUE(copy->gameObject()->destroyed());
    EXPECT_FALSE(registry->IsDestroyed());

    // And through the asynchronous path a game restart takes.
    registry->ReloadScene();
    // ReloadScene() doesn't load at once; the load takes place while frames are stepped.
    Frames(2);
    // One load by Launch(), one direct and one by ReloadScene().
    EXPECT_EQ(Engine::Get().sceneLoads(), 3);
    EXPECT_EQ(Managers::Instance(), registry);
    EXPECT_EQ(Count<Managers>(), 1u);
    EXPECT_EQ(Count<SplashScreenManager>(), 1u);
    EXPECT_EQ(Count<AdsManager>(), 1u);
    EXPECT_EQ(Count<AnalyticsManager>(), 1u);
    EXPECT_EQ(Count<RemoteSettingsManager>(), 1u);
    EXPECT_EQ(Count<StorageManagerBase>(), 1u);
    EXPECT_EQ(Count<DoOnMainThread>(), 1u);
    EXPECT_EQ(registry->Storage.get(), storage);
    EXPECT_EQ(ChildNames(registry->gameObject()), k_ServiceOrder);
    EXPECT_EQ(storage->GameLaunchCount(), 1);
    EXPECT_EQ(storage->SessionAttempts, 3);
    EXPECT_EQ(storage->CurrentLevel, 2);

    // A launch quits the app, so `registry` and `storage` must not be used from here on. The
    // launch count comes back from the store and goes from 1 to 2, while SessionAttempts starts
    // again at 0.
    Launch();
    EXPECT_EQ(Managers::Instance()->Storage->GameLaunchCount(), 2);
    EXPECT_EQ(Managers::Instance()->Storage->SessionAttempts, 0);
    EXPECT_EQ(Count<StorageManagerBase>(), 1u);
}

// A scene object that uses storage in its creation step, as the game controller does.
struct StorageReader : engine::Component {
    bool sawStorage = false;
    // This may run before the registry's own creation step, and Instance() must still return a
    // registry whose storage is in place.
    void Awake() override { sawStorage = bool(Managers::Instance()->Storage); }
};

TEST_F(RegistryTest, SceneObjectsFindTheServicesInTheirCreationStepWhicheverRunsFirst) {
    StorageReader* before = nullptr;
    StorageReader* after = nullptr;
    Engine::Get().RegisterScene("Gameplay", [&] {
        // Created ahead of the kit objects, to cover the case where a user of the services comes
        // first.
        before = GameObject::Create("Before")->AddComponent<StorageReader>();
        CreateKitObjects();
        after = GameObject::Create("After")->AddComponent<StorageReader>();
    });
    ASSERT_TRUE(Engine::Get().LoadSceneNow("Gameplay"));
    EXPECT_TRUE(before->sawStorage);
    EXPECT_TRUE(after->sawStorage);
    EXPECT_EQ(Managers::Instance()->Storage->GameLaunchCount(), 1);
    EXPECT_EQ(ChildNames(Managers::Instance()->gameObject()), k_ServiceOrder);
    // The builder runs again and points `before` and `after` at new objects, which now meet the
    // registry kept from the first load. The launch count therefore stays at 1.
    ASSERT_TRUE(Engine::Get().LoadSceneNow("Gameplay"));
    Frame();
    EXPECT_TRUE(before->sawStorage);
    EXPECT_EQ(Count<StorageManagerBase>(), 1u);
    EXPECT_EQ(Managers::Instance()->Storage->GameLaunchCount(), 1);
}

TEST_F(RegistryTest, TwoRegistriesLogTheErrorAndTheSecondRemovesItself) {
    sbtest::ExpectLogged logged("Error: [Singleton] multiple instances of 'PelmoraSDKSlim.Managers' found!");
    Managers* first = nullptr;
    Managers* second = nullptr;
    Managers* found = nullptr;
    Engine::Get().RegisterScene("Two", [&] {
        first = GameObject::Create("Managers A")->AddComponent<Managers>();
        second = GameObject::Create("Managers B")->AddComponent<Managers>();
        // Looked up before either creation step has run.
        found = Managers::Instance();
    });
    ASSERT_TRUE(Engine::Get().LoadSceneNow("Two"));
    // With two candidates the lookup reports the error and settles on the one created first, and
    // that choice decides which of them removes itself.
    EXPECT_EQ(found, first);
    EXPECT_TRUE(Logged("Error: [Singleton] multiple instances of 'PelmoraSDKSlim.Managers' found!"));
    EXPECT_TRUE(Logged("Log: [Singleton] Using instance of 'PelmoraSDKSlim.Managers': Managers A"));
    EXPECT_TRUE(second->IsDestroyed());
    EXPECT_TRUE(second->gameObject()->destroyed());
    EXPECT_FALSE(first->IsDestroyed());
    EXPECT_EQ(ChildNames(first->gameObject()), k_ServiceOrder);
    // The duplicate ran no hook: it built no services of its own.
    EXPECT_TRUE(second->gameObject()->transform()->children().empty());
    // The destroyed registry leaves the engine during this frame, so the counts below see the
    // survivor.
    Frame();
    EXPECT_EQ(Count<Managers>(), 1u);
    EXPECT_EQ(Count<StorageManagerBase>(), 1u);
}

TEST_F(RegistryTest, InstanceWithoutAnObjectCreatesABareOneAndLogsOnlyThen) {
    // No scene has been loaded, so there is nothing to find and the lookup has to create the
    // object itself.
    StorageManagerBase* storage = StorageManagerBase::Instance();
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->gameObject()->name(), "[Singleton] PelmoraSDKSlim.StorageManagerBase");
    // Compares the whole capture, so a single extra line would fail. This relies on SetUp()
    // clearing the log as its last step.
    EXPECT_EQ(engine::Log::Captured(),
              std::vector<std::string>{"Log: [Singleton] An instance of 'PelmoraSDKSlim.StorageManagerBase' was "
                                       "created: [Singleton] PelmoraSDKSlim.StorageManagerBase (GameObject)"});
    EXPECT_EQ(storage->GameLaunchCount(), 1);  // its creation step ran
    engine::Log::ClearCaptured();
    // The second lookup finds the object made by the first and has nothing to report.
    EXPECT_EQ(StorageManagerBase::Instance(), storage);
    EXPECT_TRUE(engine::Log::Captured().empty());

    // A bare registry builds its services but was not persistent at its creation step.
    Managers* registry = Managers::Instance();
    EXPECT_EQ(registry->gameObject()->name(), "[Singleton] PelmoraSDKSlim.Managers");
    EXPECT_TRUE(Logged("Log: [Singleton] An instance of 'PelmoraSDKSlim.Managers' was created: "
                       "[Singleton] PelmoraSDKSlim.Managers (GameObject)"));
    EXPECT_TRUE(registry->DontDestroyLoad);
    EXPECT_FALSE(registry->gameObject()->dontDestroyOnLoad());
    // The storage service that already existed elsewhere is the registered one.
    EXPECT_EQ(StorageManagerBase::Instance(), storage);
}

TEST_F(RegistryTest, MissingStorageIsInstantiatedFromItsTemplateAtPositionFour) {
    sbtest::ExpectLogged logged("Error: FindDeepChild didn't find:");
    Managers* registry = nullptr;
    Engine::Get().RegisterScene("Partial", [&] {
        registry = GameObject::Create("Managers")->AddComponent<Managers>();
        auto child = [&](const char* name) {
            GameObject* go = GameObject::Create(name);
            go->transform()->SetParent(registry->transform(), false);
            return go;
        };
        // In the wrong order and with no storage.
        child("Remote")->AddComponent<RemoteSettingsManager>();
        child("Analytics")->AddComponent<AnalyticsManager>();
        child("Ads")->AddComponent<AdsManager>();
        child("Splash")->AddComponent<SplashScreenManager>();
    });
    ASSERT_TRUE(Engine::Get().LoadSceneNow("Partial"));
    // The children were created as Remote, Analytics, Ads, Splash and are moved to positions 0 to
    // 3 in service order. They keep their own names, while storage, built from its template,
    // arrives under the template's name.
    EXPECT_EQ(ChildNames(registry->gameObject()),
              (std::vector<std::string>{"Splash", "Ads", "Analytics", "Remote", "StorageManager"}));
    ASSERT_TRUE(registry->Storage);
    EXPECT_EQ(registry->Storage->gameObject()->name(), "StorageManager");
    EXPECT_EQ(registry->Storage->transform()->GetSiblingIndex(), 4);
    EXPECT_EQ(registry->Storage->transform()->parent(), registry->transform());
}

TEST_F(RegistryTest, SplashGoesToTheFrontEvenWhenSetWhileASetAdsFieldStaysPut) {
    sbtest::ExpectLogged logged("Error: FindDeepChild didn't find:");
    struct Case {
        bool adsSet;
        std::vector<std::string> order;
    };
    // Both cases start with the children Other, Ads, Splash, and Splash moves to the front. With
    // the field set, Ads isn't moved: Analytics goes in at 2, Remote at 3 and Storage at 4, which
    // pushes Ads to the end. With it empty, Ads is found and moved to 1, so Other is the one
    // pushed back.
    const Case cases[] = {
        {true, {"Splash", "Other", "AnalyticsManager", "RemoteSettingsManager", "StorageManager", "Ads"}},
        {false, {"Splash", "Ads", "AnalyticsManager", "RemoteSettingsManager", "StorageManager", "Other"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adsSet ? "ads field set" : "ads field empty");
        // Ends the previous case's registry, which would otherwise live on and make the new one a
        // duplicate.
        FreshEngine();
        Managers* registry = nullptr;
        Engine::Get().RegisterScene("Preset", [&] {
            registry = GameObject::Create("Managers")->AddComponent<Managers>();
            auto child = [&](const char* name) {
                GameObject* go = GameObject::Create(name);
                go->transform()->SetParent(registry->transform(), false);
                return go;
            };
            child("Other");
            AdsManager* ads = child("Ads")->AddComponent<AdsManager>();
            // Fields set in the builder are in place before the registry's creation step looks at
            // them.
            registry->SplashScreen = child("Splash")->AddComponent<SplashScreenManager>();
            if (c.adsSet) registry->Ads = ads;
        });
        ASSERT_TRUE(Engine::Get().LoadSceneNow("Preset"));
        EXPECT_EQ(ChildNames(registry->gameObject()), c.order);
    }
}

TEST_F(RegistryTest, PersistentServiceUnderAnotherObjectIsDetachedFirst) {
    StorageManager* storage = nullptr;
    Engine::Get().RegisterScene("Nested", [&] {
        // Objects kept across loads have to be roots, so the service must leave this holder before
        // it can be marked.
        GameObject* holder = GameObject::Create("Holder");
        GameObject* go = GameObject::Create("Storage");
        go->transform()->SetParent(holder->transform(), false);
        storage = go->AddComponent<StorageManager>();
        // Must be set in the builder, since the creation step is where the flag takes effect.
        storage->DontDestroyLoad = true;
    });
    ASSERT_TRUE(Engine::Get().LoadSceneNow("Nested"));
    EXPECT_EQ(storage->transform()->parent(), nullptr);
    EXPECT_TRUE(storage->gameObject()->dontDestroyOnLoad());
    // The next load makes the builder overwrite `storage`, so the surviving object is remembered
    // separately.
    StorageManager* first = storage;
    ASSERT_TRUE(Engine::Get().LoadSceneNow("Nested"));
    EXPECT_TRUE(storage->IsDestroyed());
    Frame();
    EXPECT_EQ(StorageManagerBase::Instance(), first);
    EXPECT_EQ(Count<StorageManagerBase>(), 1u);
    // The second copy removed itself without counting another launch.
    EXPECT_EQ(first->GameLaunchCount(), 1);
}

TEST_F(RegistryTest, AServiceTemplateThatCannotBeLoadedIsLoggedAndTheGameGoesOn) {
    sbtest::ExpectLogged logged("Error: Managers.validateManagers(): the template 'AdsManager'");
    // registerAds prepares the broken template, or leaves it unregistered, and error is the
    // complete log line expected for it.
    struct Case {
        const char* what;
        std::function<void()> registerAds;
        std::string error;
    };
    const Case cases[] = {
        {"not in the store", [] {},
         "Error: Managers.validateManagers(): the template 'AdsManager' is not in the resources store; the service "
         "is missing"},
        {"holds no ads service",
         [] { engine::Resources::RegisterTemplate("AdsManager", [] { return GameObject::Create("NotAds"); }); },
         "Error: Managers.validateManagers(): the template 'AdsManager' holds no PelmoraSDKSlim.AdsManager"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from an empty store and registers four of the five templates, leaving AdsManager
        // to the case.
        engine::Resources::ClearTemplates();
        engine::Resources::RegisterTemplate("SplashScreenManager", &SplashScreenManager::BuildTemplate);
        engine::Resources::RegisterTemplate("AnalyticsManager", &AnalyticsManager::BuildTemplate);
        engine::Resources::RegisterTemplate("RemoteSettingsManager", &RemoteSettingsManager::BuildTemplate);
        engine::Resources::RegisterTemplate("StorageManager", &StorageManager::BuildTemplate);
        c.registerAds();
        Launch();
        Managers* registry = Managers::Instance();
        EXPECT_TRUE(Logged(c.error));
        // Only the ads field stays empty. The services after it are still built and close up, so
        // Analytics sits at position 1 instead of 2.
        EXPECT_FALSE(registry->Ads);
        EXPECT_TRUE(registry->SplashScreen && registry->Analytics && registry->RemoteSettings && registry->Storage);
        EXPECT_EQ(registry->Storage->GameLaunchCount(), 1);
        // Gives the running kit some frames in which a lookup could have created a bare ads
        // service; the count shows that none did.
        Frames(3);
        EXPECT_EQ(Count<AdsManager>(), 0u);
        EXPECT_EQ(ChildNames(registry->gameObject()),
                  (std::vector<std::string>{"SplashScreenManager", "AnalyticsManager", "RemoteSettingsManager",
                                            "StorageManager"}));
        // Preferences outlast the engine reset: without this the next case would see a launch
        // count of 2.
        engine::Prefs().DeleteAll();
        engine::Log::ClearCaptured();
    }
    RegisterKitTemplates();
}

TEST_F(RegistryTest, MarkedObjectsKeepOneCopyPerNameAndSiblingIndexUntilQuit) {
    GameObject* kept = nullptr;
    GameObject* twin = nullptr;
    Engine::Get().RegisterScene("Marked", [&] {
        // Each Music object is child 0 of its own Parent, so both get the key "Music_0" and the
        // second counts as a duplicate.
        for (GameObject** slot : {&kept, &twin}) {
            GameObject* parent = GameObject::Create("Parent");
            *slot = GameObject::Create("Music");
            (*slot)->transform()->SetParent(parent->transform(), false);
            (*slot)->AddComponent<DontDestroyOnLoad>();
        }
    });
    ASSERT_TRUE(Engine::Get().LoadSceneNow("Marked"));
    EXPECT_EQ(kept->GetComponent<DontDestroyOnLoad>()->Key(), "Music_0");
    EXPECT_TRUE(kept->dontDestroyOnLoad());
    // Moved to the root so that it can persist. Its key still carries the 0 it had under its
    // parent.
    EXPECT_EQ(kept->transform()->parent(), nullptr);
    EXPECT_TRUE(twin->destroyed());
    EXPECT_TRUE(DontDestroyOnLoad::PersistentGameObjects().contains("Music_0"));

    // Quitting empties the set, so the next start keeps its first copy again.
    Engine::Get().Quit();
    EXPECT_TRUE(DontDestroyOnLoad::PersistentGameObjects().empty());
    FreshEngine();
    // Runs the builder again, so `kept` and `twin` now point at new objects. Had the old key
    // remained in the set, both would have been destroyed.
    ASSERT_TRUE(Engine::Get().LoadSceneNow("Marked"));
    EXPECT_FALSE(kept->destroyed());
    EXPECT_TRUE(kept->dontDestroyOnLoad());
    EXPECT_TRUE(twin->destroyed());
}

// A marked root object's key counts the roots of its own scene only, so the
// copy a reload brings has the same key as the kept one and goes.
TEST_F(RegistryTest, MarkedRootObjectKeepsOneCopyAcrossReloads) {
    Engine::Get().RegisterScene("Roots", [] {
        // Takes root position 0, which makes Music number 1 and its key "Music_1".
        GameObject::Create("Camera");
        GameObject::Create("Music")->AddComponent<DontDestroyOnLoad>();
    });
    for (int load = 0; load < 3; ++load) ASSERT_TRUE(Engine::Get().LoadSceneNow("Roots"));
    Frames(1);
    size_t music = 0;
    // Adds 1 for a Music object that is still alive; copies already destroyed but still listed
    // don't count.
    for (const auto& go : Engine::Get().Objects()) music += go->name() == "Music" && !go->destroyed();
    EXPECT_EQ(music, 1u);
    // A single key after three loads shows that the copies were given the same key as the kept
    // object and not, say, "Music_2".
    EXPECT_EQ(DontDestroyOnLoad::PersistentGameObjects(), std::set<std::string>{"Music_1"});
}

// The registry's copy in a reloaded scene removes itself before it builds
// anything: each service template is built once per launch.
TEST_F(RegistryTest, ReloadBuildsNoServiceTemplates) {
    std::map<std::string, int> built;
    for (const char* name : {Managers::k_SplashScreenTemplate, Managers::k_AdsTemplate, Managers::k_AnalyticsTemplate,
                             Managers::k_RemoteSettingsTemplate, Managers::k_StorageTemplate}) {
        const engine::Template* original = engine::Resources::FindTemplate(name);
        ASSERT_NE(original, nullptr);
        // The build function is copied into the wrapper, because registering under the same name
        // replaces the entry `original` points to.
        engine::Resources::RegisterTemplate(name, [&built, name, build = original->build] {
            ++built[name];
            return build();
        });
    }
    Launch();
    // Together with the launch this makes three loads. A registry copy that built its services
    // before removing itself would bring the counts to 3.
    for (int reload = 0; reload < 2; ++reload) ASSERT_TRUE(Engine::Get().LoadSceneNow("Gameplay"));
    Frames(2);
    // The wrappers refer to the local `built`, so they are replaced before the test ends.
    RegisterKitTemplates();
    // A name enters the map when its template is first built, so five entries mean that none of
    // the templates was skipped.
    EXPECT_EQ(built.size(), 5u);
    for (const auto& [name, count] : built) EXPECT_EQ(count, 1) << name;
    EXPECT_EQ(Count<Managers>(), 1u);
    EXPECT_EQ(Count<AdsManager>(), 1u);
}

}  // namespace
}  // namespace kittest
