/*
 * Rasterises strings with SDL_ttf and caches the textures in two ways: per Text object, checked
 * against its handle and version, and per content for labels. Both go through Render and
 * RenderSurface and share the opened fonts, while Paint gives a Picture instead of a texture. Each
 * use is stamped with the frame counter that EndFrame advances; the stamps decide what is freed.
 * The time budget holds back Text objects only, and BeginFrame must reset it each frame.
 */
#include "platform/sdl/text_renderer.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "platform/engine/log.h"

namespace engine::sdl {
namespace {

constexpr uint64_t kKeepFrames = 180;  // unused glyph textures live this long
constexpr size_t kMaxLabels = 64;

bool Multiline(std::string_view s) { return s.find('\n') != std::string_view::npos; }

}  // namespace

namespace {

// Really opening the file also rejects one that exists but is no readable font; the size does not
// matter here.
bool Opens(const std::string& path) {
    TTF_Font* f = TTF_OpenFont(path.c_str(), 32);
    if (!f) return false;
    TTF_CloseFont(f);
    return true;
}

// Turns "DejaVuSans-Bold.ttf" into "DejaVuSans.ttf" when that file exists and otherwise keeps the
// bold path. The error_code form reports a failed lookup as false instead of throwing.
std::string RegularSibling(const std::string& boldPath) {
    std::string regular = boldPath;
    if (auto at = regular.find("-Bold"); at != std::string::npos) regular.erase(at, 5);
    std::error_code ec;
    return std::filesystem::exists(regular, ec) ? regular : boldPath;
}

}  // namespace

TextRenderer::TextRenderer(SDL_Renderer* renderer, const std::string& fontPath)
    : TextRenderer(renderer, FontFiles{{fontPath}, {RegularSibling(fontPath)}}) {}

TextRenderer::TextRenderer(SDL_Renderer* renderer, const FontFiles& files) : m_renderer(renderer) {
    if (!TTF_WasInit()) {
        if (TTF_Init() != 0) {
            Log::Error(std::string("Text: SDL_ttf cannot start (") + TTF_GetError() + "); texts are not drawn");
            return;
        }
        // Remembers that this object started SDL_ttf, so that the destructor does not shut it down
        // for another user.
        m_ttfInit = true;
    }
    // The first file of a list that opens; a fallback is said once.
    auto pick = [](const std::vector<std::string>& candidates, const char* role, std::string* out) {
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (!Opens(candidates[i])) continue;
            if (i > 0) Log::Warning("Text: no " + std::string(role) + " font at " + candidates[0] + "; using " + candidates[i]);
            *out = candidates[i];
            return true;
        }
        return false;
    };
    if (!pick(files.display, "display", &m_boldPath)) {
        std::string first = files.display.empty() ? std::string("(none given)") : files.display[0];
        Log::Error("Text: no font at " + first + " (" + TTF_GetError() + "); texts are not drawn");
        return;
    }
    m_fontOk = true;
    // A missing body face falls back to the display face, so m_fontOk depends on the display list
    // alone.
    if (!pick(files.body, "body", &m_regularPath)) m_regularPath = m_boldPath;
}

TextRenderer::~TextRenderer() {
    for (auto& [key, e] : m_texts) Free(e.tex);
    for (auto& l : m_labels) Free(l.tex);
    // Fonts must be closed before TTF_Quit.
    for (auto& [key, f] : m_fonts) TTF_CloseFont(f);
    if (m_ttfInit) TTF_Quit();
}

void TextRenderer::Free(TextTexture& t) {
    if (t.texture) SDL_DestroyTexture(t.texture);
    t = {};
}

TTF_Font* TextRenderer::Font(int pixelSize, bool bold, int outline) {
    // The outline belongs to the key because it is a setting of the font object: changing it on a
    // shared font would alter the plain letters too.
    auto key = std::make_tuple(pixelSize, bold, outline);
    if (auto it = m_fonts.find(key); it != m_fonts.end()) return it->second;
    TTF_Font* f = TTF_OpenFont((bold ? m_boldPath : m_regularPath).c_str(), pixelSize);
    if (f && outline > 0) TTF_SetFontOutline(f, outline);
    // A failed open is stored as null as well, so it is not tried again on each draw.
    m_fonts.emplace(key, f);
    return f;
}

SDL_Surface* TextRenderer::RenderSurface(std::string_view text, int pixelSize, bool bold, TextAnchor alignment,
                                         int wrapWidth, bool outline) {
    int size = std::clamp(pixelSize, 4, 512);
    TTF_Font* font = Font(size, bold);
    if (!font) return nullptr;
    // SDL_ttf wants a terminated string, which a string_view does not promise; the member buffer
    // is reused between calls.
    m_scratch.assign(text);
    const SDL_Color white{255, 255, 255, 255};
    // Wrapped text takes this path and returns without a rim, even when `outline` is set.
    if (Multiline(text) || wrapWidth > 0) {
#if SDL_TTF_VERSION_ATLEAST(2, 20, 0)
        int align = TTF_WRAPPED_ALIGN_LEFT;
        switch (alignment) {
            case TextAnchor::UpperCenter: case TextAnchor::MiddleCenter: case TextAnchor::LowerCenter:
                align = TTF_WRAPPED_ALIGN_CENTER;
                break;
            case TextAnchor::UpperRight: case TextAnchor::MiddleRight: case TextAnchor::LowerRight:
                align = TTF_WRAPPED_ALIGN_RIGHT;
                break;
            default: break;
        }
        // The alignment sticks to the cached font, so it is set before every wrapped rendering.
        TTF_SetFontWrappedAlign(font, align);
#endif
        // A wrap width of 0 breaks lines only at newlines.
        return TTF_RenderUTF8_Blended_Wrapped(font, m_scratch.c_str(), white, Uint32(std::max(0, wrapWidth)));
    }
    SDL_Surface* fill = TTF_RenderUTF8_Blended(font, m_scratch.c_str(), white);
    if (!fill || !outline) return fill;
    // A dark rim (the outlined glyphs), dropped a little, under the white letters.
    const int rim = std::max(1, size / 14), drop = std::max(1, rim / 2);
    TTF_Font* rimFont = Font(size, bold, rim);
    SDL_Surface* back = rimFont ? TTF_RenderUTF8_Blended(rimFont, m_scratch.c_str(), SDL_Color{20, 26, 51, 255}) : nullptr;
    SDL_Surface* out = back ? SDL_CreateRGBSurfaceWithFormat(0, back->w, back->h + drop, 32, SDL_PIXELFORMAT_ARGB8888) : nullptr;
    // If any step of the rim fails, the plain letters are still returned. The caller frees
    // whichever surface it gets.
    if (!out) {
        if (back) SDL_FreeSurface(back);
        return fill;
    }
    SDL_FillRect(out, nullptr, 0);
    SDL_SetSurfaceAlphaMod(back, 190);
    SDL_Rect at{0, drop, back->w, back->h};
    SDL_BlitSurface(back, nullptr, out, &at);
    // The outlined glyphs reach `rim` pixels further on each side, so this offset centres the
    // white letters across the rim; the rim itself lies `drop` lower.
    at = {rim, rim, fill->w, fill->h};
    SDL_BlitSurface(fill, nullptr, out, &at);
    SDL_FreeSurface(back);
    SDL_FreeSurface(fill);
    return out;
}

TextTexture TextRenderer::Render(std::string_view text, int pixelSize, bool bold, TextAnchor alignment, int wrapWidth,
                                 bool outline) {
    if (!m_fontOk || text.empty() || pixelSize <= 0) return {};
    SDL_Surface* surface = RenderSurface(text, pixelSize, bold, alignment, wrapWidth, outline);
    if (!surface) return {};
    TextTexture t;
    t.texture = SDL_CreateTextureFromSurface(m_renderer, surface);
    t.width = surface->w;
    t.height = surface->h;
    SDL_FreeSurface(surface);
    if (!t.texture) return {};
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
    ++m_created;
    return t;
}

const TextTexture* TextRenderer::ForText(const Text& text, int pixelSize) {
    if (!m_fontOk || text.text().empty()) return nullptr;
    // The key is an address, which a later Text may reuse. Slot and generation tell the two apart,
    // and the version tells when the same text has changed.
    Entry& e = m_texts[&text];
    e.lastFrame = m_frame;
    if (e.tex.texture && e.slot == text.HandleSlot() && e.generation == text.HandleGeneration() &&
        e.version == text.version() && e.pixelSize == pixelSize)
        return &e.tex;
    // With the budget spent, an outdated texture stays in use until a later frame has time to
    // render the new one.
    if (m_budgetSeconds > 0 && m_frameSeconds >= m_budgetSeconds) return e.tex.texture ? &e.tex : nullptr;
    const auto t0 = std::chrono::steady_clock::now();
    // The old texture must go first, as the assignment below would lose its only pointer.
    Free(e.tex);
    e.slot = text.HandleSlot();
    e.generation = text.HandleGeneration();
    e.version = text.version();
    e.pixelSize = pixelSize;
    e.tex = Render(text.text(), pixelSize, text.bold(), text.alignment(), 0, text.outline());
    m_frameSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // A failed rendering leaves the texture null, so the next call tries again.
    return e.tex.texture ? &e.tex : nullptr;
}

const TextTexture* TextRenderer::ForLabel(std::string_view text, int pixelSize, TextAnchor alignment, int wrapWidth) {
    if (!m_fontOk || text.empty()) return nullptr;
    for (Label& l : m_labels)
        if (l.pixelSize == pixelSize && l.wrap == wrapWidth && l.alignment == alignment && l.text == text) {
            l.lastFrame = m_frame;
            // Unlike a Text, a label that failed to render stays cached as failed until it is
            // evicted.
            return l.tex.texture ? &l.tex : nullptr;
        }
    // The cache holds at most 64 labels; a new one replaces the label unused for longest. The
    // vector may move or shift its entries here, so a pointer from an earlier call must not be
    // kept.
    if (m_labels.size() >= kMaxLabels) {
        auto oldest = std::min_element(m_labels.begin(), m_labels.end(),
                                       [](const Label& a, const Label& b) { return a.lastFrame < b.lastFrame; });
        Free(oldest->tex);
        m_labels.erase(oldest);
    }
    Label l;
    l.text.assign(text);
    l.pixelSize = pixelSize;
    l.wrap = wrapWidth;
    l.alignment = alignment;
    l.lastFrame = m_frame;
    l.tex = Render(text, pixelSize, false, alignment, wrapWidth);
    m_labels.push_back(std::move(l));
    return m_labels.back().tex.texture ? &m_labels.back().tex : nullptr;
}

Picture TextRenderer::Paint(std::string_view text, int pixelHeight, bool bold) {
    if (!m_fontOk || text.empty()) return {};
    TTF_Font* font = Font(pixelHeight, bold);
    if (!font) return {};
    m_scratch.assign(text);
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, m_scratch.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) return {};
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!rgba) return {};
    Picture p(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    const auto* px = static_cast<const uint8_t*>(rgba->pixels);
    for (int y = 0; y < rgba->h; ++y)
        for (int x = 0; x < rgba->w; ++x) {
            // In RGBA32 the fourth byte is alpha on every byte order. Rows are stepped by pitch,
            // which can be larger than width * 4.
            float a = px[size_t(y) * size_t(rgba->pitch) + size_t(x) * 4 + 3] / 255.f;
            if (a > 0) p.Put(x, y, engine::sdl::Paint{1, 1, 1, a});
        }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return p;
}

void TextRenderer::EndFrame() {
    ++m_frame;
    // The sweep runs every 60th frame, so an unused texture goes once it has been idle for 181 to
    // 240 frames: last drawn in frame 59 it goes at 240, in frame 60 at 300.
    if (m_frame % 60 != 0) return;
    for (auto it = m_texts.begin(); it != m_texts.end();) {
        if (m_frame - it->second.lastFrame > kKeepFrames) {
            Free(it->second.tex);
            it = m_texts.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine::sdl
