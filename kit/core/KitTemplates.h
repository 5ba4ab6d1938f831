#pragma once
// Wiring of the kit into a game: the service templates and the kit's objects
// in the start-up scene.
namespace PelmoraSDKSlim {

// Registers the five service templates the registry instantiates by name:
// "SplashScreenManager", "AdsManager", "AnalyticsManager",
// "RemoteSettingsManager", "StorageManager". Call once at start-up.
void RegisterKitTemplates();

// For a scene builder: the registry ("Managers") with its five services as
// children, and the main-thread queue ("DoOnMainThread"), both surviving scene
// loads. The start-up scene must hold them; a reloaded scene's copies remove
// themselves.
void CreateKitObjects();

}  // namespace PelmoraSDKSlim
