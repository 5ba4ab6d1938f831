#pragma once
// Draws what the engine holds after a frame: each camera's background, the
// backdrop (sprites on negative sorting layers), its lights as additive glows,
// the other world sprites and texts in sorting order, then the
// canvases (images with their fills, texts, pressed buttons darkened) and the
// immediate-mode labels. Quads that share a texture go to SDL in one call.
// What an opaque image over the whole screen hides (the splash) is not sent to
// SDL; its pictures and letters are still painted, within the frame's budget,
// except in the first frame, which is shown as soon as it can be.
//
// The logical screen (Screen::width() x Screen::height(), pixels from the
// bottom-left) is shown in `viewport`, a rectangle of output pixels with the
// same aspect; every coordinate is turned into output pixels before drawing,
// so text and shapes stay sharp at any window size.
#include <SDL.h>

#include <vector>

#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "platform/sdl/sprite_textures.h"
#include "platform/sdl/text_renderer.h"

namespace engine::sdl {

class SceneRenderer {
public:
    SceneRenderer(SDL_Renderer* renderer, SpriteTextures& sprites, TextRenderer& texts);

    void Draw(const SDL_Rect& viewport);

    struct Stats {
        int sprites = 0, texts = 0, lights = 0, images = 0, labels = 0, batches = 0;
    };
    const Stats& stats() const { return m_stats; }

private:
    // A parallelogram in output pixels: corner o, width along u, height along v (downward).
    struct Quad {
        Vec2 o, u, v;
    };
    void DrawCamera(Camera& camera, bool clear);
    void ClearWith(const Camera& camera);
    void DrawCanvases(size_t from, size_t to);
    // The last canvas item that hides everything drawn before it; npos when none does.
    size_t Cover() const;
    void DrawLabels();
    void DrawImage(const UIDrawItem& item, Image& image);
    void DrawUIText(const UIDrawItem& item, Text& text);
    void DrawWorldItem(const WorldDrawItem& item, Vec2 origin, Vec2 ex, Vec2 ey);
    void DrawWorldText(Text& text, Vec2 origin, Vec2 ex, Vec2 ey);
    void DrawFilled(const SpriteTexture& tex, const Quad& q, const Image& image, SDL_Color color);

    void Push(SDL_Texture* texture, const Quad& q, float u0, float v0, float u1, float v1, SDL_Color color);
    void PushSliced(const SpriteTexture& tex, const Quad& q, bool flipX, bool flipY, SDL_Color color);
    void PushFan(SDL_Texture* texture, const Quad& q, const Vec2* points, int count, SDL_Color color);
    void Begin(SDL_Texture* texture);
    void Flush();
    Vec2 ToOutput(Vec2 screen) const;
    Rect ToOutput(const Rect& screenRect) const;

    SDL_Renderer* m_renderer;
    SpriteTextures& m_sprites;
    TextRenderer& m_texts;
    SDL_Rect m_viewport{};
    float m_k = 1;  // output pixels per logical pixel
    Stats m_stats;
    bool m_submit = true;  // false: quads are only painted, never drawn
    bool m_drawnOnce = false;

    SDL_Texture* m_batchTexture = nullptr;
    std::vector<SDL_Vertex> m_vertices;
    std::vector<int> m_indices;
    std::vector<Camera*> m_cameras;
    std::vector<WorldDrawItem> m_world;
    std::vector<Light2D*> m_lights;
    std::vector<UIDrawItem> m_ui;
    std::vector<int> m_labelOrder;
};

}  // namespace engine::sdl
