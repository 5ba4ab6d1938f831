#pragma once
// The templates of the ball, the platforms, the pickups and their effects, in
// the resources store. The game's scene set-up puts each pool id of the
// configuration behind the template named here and instantiates the ball and
// the down wall.
//
//   pool id (configuration)       template
//   platformID                    k_PlatformTemplate
//   movingPlatformID              k_MovingPlatformTemplate
//   crackedPlatfromID             k_CrackedPlatformTemplate
//   diamondID                     k_DiamondTemplate
//   diamondParticlesID            k_DiamondParticlesTemplate
//   diamondSparkID                k_DiamondSparkTemplate
//   confettiID                    k_ConfettiTemplate
//   7866 (Player::k_DustPoolId)   k_BounceDustTemplate
//
// The ball's template carries the Player, its body and collider, the two audio
// sources, one component of each steering variant, the light and the effect
// objects (children, inactive). The down wall's template is one unit high
// before its scale; the camera controller parents and places it.
//
// The broken cracked platform (k_CrackedPlatformActivatedTemplate) is created
// and destroyed, not pooled: it is GameController::crackedPlatformActivated.
namespace skybounce {

inline constexpr const char* k_BallTemplate = "Ball";
inline constexpr const char* k_DownWallTemplate = "DownWall";
inline constexpr const char* k_PlatformTemplate = "Platform";
inline constexpr const char* k_MovingPlatformTemplate = "MovingPlatform";
inline constexpr const char* k_CrackedPlatformTemplate = "crackedPlatform";
inline constexpr const char* k_CrackedPlatformActivatedTemplate = "crackedPlatformActivated";
inline constexpr const char* k_DiamondTemplate = "Diamond";
inline constexpr const char* k_DiamondParticlesTemplate = "DiamondParticles";
inline constexpr const char* k_DiamondSparkTemplate = "DiamondSpark";
inline constexpr const char* k_ConfettiTemplate = "Confetti";
inline constexpr const char* k_BounceDustTemplate = "DustPoof";
// The wide platform the ball waits on at the start of a run: not pooled, no
// Platform component (its landings neither charge nor clear), tagged
// k_StartPlatformTag.
inline constexpr const char* k_StartPlatformTemplate = "StartPlatform";

// Sizes the layout of the climb is built around.
inline constexpr float k_PlatformWidth = 1.8f;
inline constexpr float k_StartPlatformWidth = 3.6f;
inline constexpr float k_BallRadius = 0.32f;

// Layers: the pieces of a broken cracked platform never meet the ball nor
// each other; the ball's light sits on a layer of its own, so a culling mask
// can leave it out.
inline constexpr int k_BallLayer = 8;
inline constexpr int k_DebrisLayer = 9;
inline constexpr int k_LightLayer = 10;

// Names of the bounce and diamond sounds on the ball's template.
inline constexpr const char* k_JumpClip = "jump";
inline constexpr const char* k_DiamondClip = "diamond";
inline constexpr const char* k_CrackClip = "crack";

// Registers every template above and sets the layer rule. Pool ids are read
// from GameConfiguration::Instance() when an object is built (the platforms'
// PlatformDespawn::myID).
void RegisterActorTemplates();

}  // namespace skybounce
