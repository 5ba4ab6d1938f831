/*
 * Turns sprite ids into SDL textures and caches them in a vector indexed by id. Get looks there
 * first and, while the frame's budget lasts, hands an unpainted sprite to PaintNow, which runs
 * PaintSprite and Upload and adds the time to both counters. Prewarm skips the budget check, but
 * its time still counts towards the frame until BeginFrame resets it.
 */
#include "platform/sdl/sprite_textures.h"

#include <chrono>

#include "platform/engine/log.h"

namespace engine::sdl {

SpriteTextures::SpriteTextures(SDL_Renderer* renderer, TextPainter text) : m_renderer(renderer), m_text(std::move(text)) {
    Picture white(4, 4);
    white.Shade([](Vec2) { return Paint{1, 1, 1, 1}; });
    m_white = Upload(SpriteArt{std::move(white), 0, 0, false});
    m_glow = Upload(PaintGlow());
}

// The renderer is not owned: it must outlive this object, since destroying it frees its textures
// too.
SpriteTextures::~SpriteTextures() {
    for (auto& t : m_byId)
        if (t.texture) SDL_DestroyTexture(t.texture);
    if (m_white.texture) SDL_DestroyTexture(m_white.texture);
    if (m_glow.texture) SDL_DestroyTexture(m_glow.texture);
}

SpriteTexture SpriteTextures::Upload(const SpriteArt& art) {
    SpriteTexture t;
    const Picture& p = art.picture;
    if (p.width() <= 0 || p.height() <= 0) return t;
    std::vector<uint8_t> bytes = p.ToRgba8();
    t.texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, p.width(), p.height());
    if (!t.texture) {
        Log::Error(std::string("Sprites: cannot create a texture (") + SDL_GetError() + ")");
        return t;
    }
    SDL_UpdateTexture(t.texture, nullptr, bytes.data(), p.width() * 4);
    t.opaque = !art.additive;
    // Looks at the alpha bytes only (3, 7, 11, ...) and stops at the first below 255.
    for (size_t i = 3; i < bytes.size() && t.opaque; i += 4) t.opaque = bytes[i] == 255;
    SDL_SetTextureBlendMode(t.texture, art.additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
    t.width = p.width();
    t.height = p.height();
    t.borderX = art.borderX;
    t.borderY = art.borderY;
    ++m_created;
    return t;
}

const SpriteTexture& SpriteTextures::Get(Sprite sprite) {
    if (!sprite) return m_white;
    size_t id = sprite.id();
    if (id < m_painted.size() && m_painted[id]) return m_byId[id].texture ? m_byId[id] : m_white;
    // Checked before painting, so one picture can overrun: with 3 of 4 ms used, a 10 ms picture is
    // still painted, and the next new one waits.
    if (m_budgetSeconds > 0 && m_frameSeconds >= m_budgetSeconds) return m_notYet;
    return PaintNow(sprite);
}

const SpriteTexture* SpriteTextures::Painted(Sprite sprite) const {
    if (!sprite) return &m_white;
    size_t id = sprite.id();
    if (id >= m_painted.size() || !m_painted[id]) return nullptr;
    return m_byId[id].texture ? &m_byId[id] : &m_white;
}

const SpriteTexture& SpriteTextures::PaintNow(Sprite sprite) {
    if (!sprite) return m_white;
    size_t id = sprite.id();
    if (id >= m_byId.size()) {
        // Growing may move the entries, so references returned earlier for other sprites become
        // invalid.
        m_byId.resize(id + 1);
        m_painted.resize(id + 1, false);
    }
    if (!m_painted[id]) {
        // Set even if the upload then fails: the sprite stays white and is not painted again.
        m_painted[id] = true;
        auto t0 = std::chrono::steady_clock::now();
        m_byId[id] = Upload(PaintSprite(sprite.name(), m_text));
        double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        m_paintSeconds += spent;
        m_frameSeconds += spent;
    }
    return m_byId[id].texture ? m_byId[id] : m_white;
}

}  // namespace engine::sdl
