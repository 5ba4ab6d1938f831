#pragma once
// The trigger strip just below the view: platforms that reach it go back to
// their pool and are replaced at the top; level lines, lines and cracked
// platforms (and their pieces) are destroyed.
#include "platform/engine/object.h"

namespace skybounce {

class GameController;

class DownWall : public engine::Component {
public:
    static constexpr const char* k_Tag = "downWall";

    GameController* theGameController = nullptr;

    void OnTriggerEnter2D(engine::Collider2D* other) override;
};

}  // namespace skybounce
