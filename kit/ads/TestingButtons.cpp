/*
 * Forwards a debug button's press to the current Managers instance.
 */
#include "kit/ads/TestingButtons.h"

#include "kit/core/Managers.h"

namespace PelmoraSDKSlim {

void TestingButtons::SimulateLevelFailed() { Managers::Instance()->SimulateLevelFailed(); }

}  // namespace PelmoraSDKSlim
