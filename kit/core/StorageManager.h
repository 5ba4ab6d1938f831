#pragma once
// The game's storage service: the kit's values plus the game's progress.
#include "kit/core/StorageManagerBase.h"

namespace PelmoraSDKSlim {

class StorageManager : public StorageManagerBase {
public:
    static constexpr const char* k_BestDistanceKey = "BestDistance";
    static constexpr const char* k_BestLevelKey = "BestLevel";
    static constexpr const char* k_DiamondsKey = "Diamonds";

    float BestDistance() const;
    void SetBestDistance(float value);
    // RaiseBestDistance and RaiseBestLevel store `value` if it beats the stored
    // best, in one transaction, so that games sharing the store never lower
    // it. They return the best then stored.
    float RaiseBestDistance(float value);
    int BestLevel() const;
    void SetBestLevel(int value);
    int RaiseBestLevel(int value);
    int Diamonds() const;
    void SetDiamonds(int value);
    int AddDiamonds(int by);

    // The launch count, best distance, best level and diamonds, read in one go.
    struct Standing {
        int gameLaunchCount = 0;
        float bestDistance = 0.f;
        int bestLevel = 0;
        int diamonds = 0;
    };
    Standing ReadStanding() const;

    // In memory only: the last run's distance.
    float CurrentDistance = 0.f;

    // The object the "StorageManager" template builds.
    static engine::GameObject* BuildTemplate();
};

}  // namespace PelmoraSDKSlim
