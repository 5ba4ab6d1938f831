#include "game/Services.h"

namespace skybounce {

int SubscribeRemoteConfigUpdated(std::function<void()>) { return -1; }
void UnsubscribeRemoteConfigUpdated(int) {}
std::string RemoteInputType() { return {}; }

}  // namespace skybounce
