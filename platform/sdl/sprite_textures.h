#pragma once
// One texture per sprite name, painted by code the first time the sprite is
// drawn (or ahead, by Prewarm) and kept for the whole run.
#include <SDL.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/render.h"
#include "platform/sdl/sprite_art.h"

namespace engine::sdl {

struct SpriteTexture {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    int borderX = 0, borderY = 0;  // nine-slice borders in texture pixels
    bool opaque = false;           // every pixel fully opaque, drawn with plain blending
};

class SpriteTextures {
public:
    SpriteTextures(SDL_Renderer* renderer, TextPainter text = {});
    ~SpriteTextures();
    SpriteTextures(const SpriteTextures&) = delete;
    SpriteTextures& operator=(const SpriteTextures&) = delete;

    // The sprite's texture; one without a texture (draw nothing) while the
    // frame's painting budget is spent and the sprite is not painted yet.
    const SpriteTexture& Get(Sprite sprite);
    // The sprite's texture if it is painted already; null otherwise (nothing is painted).
    const SpriteTexture* Painted(Sprite sprite) const;
    // Milliseconds of painting allowed per drawn frame; 0: no limit. Start
    // the count with BeginFrame. Prewarm always paints.
    void SetFrameBudget(double ms) { m_budgetSeconds = ms / 1e3; }
    void BeginFrame() { m_frameSeconds = 0; }
    // A plain white square (images without a sprite).
    const SpriteTexture& White() const { return m_white; }
    // The additive glow of lights.
    const SpriteTexture& Glow() const { return m_glow; }
    void Prewarm(std::string_view name) { PaintNow(Sprite::Named(name)); }
    // Textures created so far.
    uint64_t created() const { return m_created; }
    // Seconds spent painting so far (a frame loop keeps it out of game time).
    double paintSeconds() const { return m_paintSeconds; }

private:
    SpriteTexture Upload(const SpriteArt& art);
    const SpriteTexture& PaintNow(Sprite sprite);

    SDL_Renderer* m_renderer;
    TextPainter m_text;
    std::vector<SpriteTexture> m_byId;
    std::vector<bool> m_painted;
    SpriteTexture m_white, m_glow;
    uint64_t m_created = 0;
    double m_paintSeconds = 0;
    double m_budgetSeconds = 0, m_frameSeconds = 0;
    SpriteTexture m_notYet;
};

}  // namespace engine::sdl
