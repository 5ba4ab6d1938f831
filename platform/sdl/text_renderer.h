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
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/engine/ui.h"
#include "platform/sdl/painter.h"

namespace engine::sdl {

inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline constexpr const char* kDisplayFontPath = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";
inline constexpr const char* kBodyFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Font files by role, each a list of candidates tried in order: the display
// face draws bold texts (titles, numbers), the body face all others.
struct FontFiles {
    std::vector<std::string> display{kDisplayFontPath, kDefaultFontPath};
    std::vector<std::string> body{kBodyFontPath, kDefaultFontPath};
};

struct TextTexture {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;  // pixels
};

class TextRenderer {
public:
    // No display font at all is one error line; texts are then not drawn. A
    // missing first choice is a warning and the next one is used.
    explicit TextRenderer(SDL_Renderer* renderer, const FontFiles& files = {});
    // One font file for every text (its regular sibling without "-Bold" for plain texts).
    TextRenderer(SDL_Renderer* renderer, const std::string& fontPath);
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

    // Milliseconds of glyph rendering allowed per drawn frame (0: no limit);
    // a text not rendered yet is left out of a frame whose budget is spent.
    void SetFrameBudget(double ms) { m_budgetSeconds = ms / 1e3; }
    void BeginFrame() { m_frameSeconds = 0; }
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
    TTF_Font* Font(int pixelSize, bool bold, int outline = 0);
    SDL_Surface* RenderSurface(std::string_view text, int pixelSize, bool bold, TextAnchor alignment, int wrapWidth,
                               bool outline);
    TextTexture Render(std::string_view text, int pixelSize, bool bold, TextAnchor alignment, int wrapWidth,
                       bool outline = false);
    static void Free(TextTexture& t);

    SDL_Renderer* m_renderer;
    std::string m_boldPath, m_regularPath;
    bool m_fontOk = false;
    bool m_ttfInit = false;
    std::map<std::tuple<int, bool, int>, TTF_Font*> m_fonts;
    std::unordered_map<const Text*, Entry> m_texts;
    std::vector<Label> m_labels;
    std::string m_scratch;
    uint64_t m_frame = 1;
    uint64_t m_created = 0;
    double m_budgetSeconds = 0, m_frameSeconds = 0;
};

}  // namespace engine::sdl
