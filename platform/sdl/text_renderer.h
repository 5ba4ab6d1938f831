#pragma once
// Texts drawn with SDL2_ttf. Each text's glyphs are rendered once into a
// texture and kept until the text's layout (Text::version()) or its pixel
// size changes; colour and alpha are applied when drawing.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/ui.h"
#include "platform/sdl/painter.h"

namespace engine::sdl {

inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct TextTexture {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;  // pixels
};

class TextRenderer {
public:
    // A missing font is one error line; texts are then not drawn.
    TextRenderer(SDL_Renderer* renderer, const std::string& fontPath = kDefaultFontPath);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    bool hasFont() const { return m_fontOk; }

    // The glyphs of `text` at `pixelSize`; null for an empty text or without a font.
    const TextTexture* ForText(const Text& text, int pixelSize);
    // An immediate-mode label's glyphs, cached by content.
    const TextTexture* ForLabel(std::string_view text, int pixelSize, TextAnchor alignment, int wrapWidth);
    // White letters on a clear picture (sprite painting).
    Picture Paint(std::string_view text, int pixelHeight, bool bold = true);

    // Once per drawn frame: textures of texts not drawn for a while are freed.
    void EndFrame();
    // Glyph textures created so far.
    uint64_t texturesCreated() const { return m_created; }

private:
    struct Entry {
        uint32_t slot = 0, generation = 0, version = 0;
        int pixelSize = 0;
        uint64_t lastFrame = 0;
        TextTexture tex;
    };
    struct Label {
        std::string text;
        int pixelSize = 0, wrap = 0;
        TextAnchor alignment = TextAnchor::UpperLeft;
        uint64_t lastFrame = 0;
        TextTexture tex;
    };
    TTF_Font* Font(int pixelSize, bool bold);
    TextTexture Render(std::string_view text, int pixelSize, bool bold, TextAnchor alignment, int wrapWidth);
    static void Free(TextTexture& t);

    SDL_Renderer* m_renderer;
    std::string m_boldPath, m_regularPath;
    bool m_fontOk = false;
    bool m_ttfInit = false;
    std::map<std::pair<int, bool>, TTF_Font*> m_fonts;
    std::unordered_map<const Text*, Entry> m_texts;
    std::vector<Label> m_labels;
    std::string m_scratch;
    uint64_t m_frame = 1;
    uint64_t m_created = 0;
};

}  // namespace engine::sdl
