/*
 * Draws one frame of the game into a viewport rectangle: cameras with their world items and
 * lights, then canvas items, then GUI labels. Draw collects the lists, and each step turns its
 * items into quads in output pixels, which Push, PushSliced and PushFan add to one shared vertex
 * batch. The batch goes out when the texture changes, so call order is paint order. Draw sets
 * m_viewport and m_k first, because every conversion to output pixels depends on them. With
 * m_submit off the same steps run without queuing geometry.
 */
#include "platform/sdl/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/input.h"

namespace engine::sdl {
namespace {

constexpr int kDefaultLabelSize = 28;  // logical pixels
constexpr float kPressedShade = 0.78f;
constexpr float kPressedScale = 0.92f;

SDL_Color ToSdl(Color c, float alpha) {
    auto b = [](float v) { return Uint8(std::lround(Clamp(v, 0, 1) * 255.f)); };
    return {b(c.r), b(c.g), b(c.b), b(alpha)};
}

Vec2 AnchorFraction(TextAnchor a) {
    // Relies on the anchors being numbered row by row from the upper left: 5 gives (1, 0.5), the
    // right edge at mid height.
    int i = int(a);
    return {float(i % 3) * 0.5f, float(i / 3) * 0.5f};  // x: left..right, y: upper..lower
}

// The point where the ray from the centre at `deg` (counter-clockwise from +x)
// leaves the square [-1, 1]^2.
Vec2 SquareEdge(float deg) {
    float c = std::cos(deg * kDeg2Rad), s = std::sin(deg * kDeg2Rad);
    // Dividing by the larger part puts that coordinate at 1 or -1: 30 degrees gives about (1,
    // 0.58). The divisor is at least about 0.7, so it is never zero.
    float m = std::max(std::abs(c), std::abs(s));
    return {c / m, s / m};
}

}  // namespace

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, SpriteTextures& sprites, TextRenderer& texts)
    : m_renderer(renderer), m_sprites(sprites), m_texts(texts) {
    // Room for 1024 quads at 4 vertices and 6 indices each before the vectors grow.
    m_vertices.reserve(4096);
    m_indices.reserve(6144);
}

// Screen space has y up and output has y down, so a point at the full screen height lands on the
// viewport's top edge.
Vec2 SceneRenderer::ToOutput(Vec2 s) const {
    return {float(m_viewport.x) + s.x * m_k, float(m_viewport.y) + (float(Screen::height()) - s.y) * m_k};
}

Rect SceneRenderer::ToOutput(const Rect& r) const {
    Vec2 topLeft = ToOutput(Vec2{r.x, r.y + r.height});
    return {topLeft.x, topLeft.y, r.width * m_k, r.height * m_k};
}

void SceneRenderer::Draw(const SDL_Rect& viewport) {
    m_viewport = viewport;
    m_k = Screen::width() > 0 ? float(viewport.w) / float(Screen::width()) : 1.f;
    m_stats = {};
    m_sprites.BeginFrame();
    m_texts.BeginFrame();
    // Nothing leaves the game's frame: the bars around it stay black.
    SDL_RenderSetClipRect(m_renderer, &m_viewport);
    CollectCameras(m_cameras);
    CollectCanvasDrawList(m_ui);
    // Needs the fresh canvas list. The result is the index of the topmost image that hides
    // everything beneath it, or npos.
    const size_t cover = Cover();
    const bool covered = cover != std::string::npos;
    const size_t shown = covered ? cover : 0;
    // Behind a full cover, the hidden part is skipped on the first draw and on later ones walked
    // with m_submit off: sprite and text lookups and counters still run, but no geometry is
    // queued.
    if (!covered || m_drawnOnce) {
        m_submit = !covered;
        if (m_cameras.empty()) {
            SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
            if (m_submit) SDL_RenderFillRect(m_renderer, &m_viewport);
        }
        // Only the first camera clears; later ones paint over it.
        for (size_t i = 0; i < m_cameras.size(); ++i) DrawCamera(*m_cameras[i], i == 0);
        DrawCanvases(0, shown);
        m_submit = true;
    }
    DrawCanvases(shown, m_ui.size());
    m_drawnOnce = true;
    DrawLabels();
    // The last batch must go out while the clip rectangle is set and before m_texts ends its
    // frame, as it may still use a text texture.
    Flush();
    SDL_RenderSetClipRect(m_renderer, nullptr);
    m_texts.EndFrame();
}

// ---------------------------------------------------------------- batching

void SceneRenderer::Begin(SDL_Texture* texture) {
    // Batching only joins neighbours with the same texture; items are not reordered, since later
    // ones must cover earlier ones.
    if (texture != m_batchTexture) {
        Flush();
        m_batchTexture = texture;
    }
}

void SceneRenderer::Flush() {
    if (!m_indices.empty() && m_batchTexture) {
        SDL_RenderGeometry(m_renderer, m_batchTexture, m_vertices.data(), int(m_vertices.size()), m_indices.data(),
                           int(m_indices.size()));
        ++m_stats.batches;
    }
    m_vertices.clear();
    m_indices.clear();
}

// Corners run from q.o along q.u and q.v, so a rotated quad needs no extra case, and swapping u0
// with u1 mirrors the image.
void SceneRenderer::Push(SDL_Texture* texture, const Quad& q, float u0, float v0, float u1, float v1, SDL_Color color) {
    if (!texture || !m_submit) return;
    Begin(texture);
    int base = int(m_vertices.size());
    auto vert = [&](Vec2 p, float u, float v) {
        m_vertices.push_back(SDL_Vertex{SDL_FPoint{p.x, p.y}, color, SDL_FPoint{u, v}});
    };
    vert(q.o, u0, v0);
    vert(q.o + q.u, u1, v0);
    vert(q.o + q.u + q.v, u1, v1);
    vert(q.o + q.v, u0, v1);
    for (int i : {0, 1, 2, 0, 2, 3}) m_indices.push_back(base + i);
}

// Nine-slice: a 4 by 4 vertex grid in which the corner cells keep their shape while the middle
// ones stretch.
void SceneRenderer::PushSliced(const SpriteTexture& tex, const Quad& q, bool flipX, bool flipY, SDL_Color color) {
    float w = q.u.Length(), h = q.v.Length();
    if (w <= 0 || h <= 0) return;
    float tw = float(tex.width), th = float(tex.height);
    // With borders on both axes the smaller scale wins: a 100x100 texture with 20 pixel borders
    // drawn at 300x50 gives s = 0.5 and 10 pixel borders. With borders on one axis, the other axis
    // sets the scale.
    float s = tex.borderX > 0 && tex.borderY > 0 ? std::min(w / tw, h / th) : (tex.borderY > 0 ? w / tw : h / th);
    // Half the size at most, so opposite borders may meet but do not cross.
    float bx = std::min(float(tex.borderX) * s, w * 0.5f), by = std::min(float(tex.borderY) * s, h * 0.5f);
    if (!m_submit) return;
    const float xs[4] = {0, bx / w, 1 - bx / w, 1}, ys[4] = {0, by / h, 1 - by / h, 1};
    float us[4] = {0, float(tex.borderX) / tw, 1 - float(tex.borderX) / tw, 1};
    float vs[4] = {0, float(tex.borderY) / th, 1 - float(tex.borderY) / th, 1};
    if (flipX) for (float& u : us) u = 1 - u;
    if (flipY) for (float& v : vs) v = 1 - v;
    Begin(tex.texture);
    int base = int(m_vertices.size());
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            Vec2 p = q.o + q.u * xs[i] + q.v * ys[j];
            m_vertices.push_back(SDL_Vertex{SDL_FPoint{p.x, p.y}, color, SDL_FPoint{us[i], vs[j]}});
        }
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            int a = base + j * 4 + i;
            for (int k : {a, a + 1, a + 5, a, a + 5, a + 4}) m_indices.push_back(k);
        }
}

// A fan from the quad's centre through `points` given in quad fractions (0..1, y down).
void SceneRenderer::PushFan(SDL_Texture* texture, const Quad& q, const Vec2* points, int count, SDL_Color color) {
    if (count < 2 || !m_submit) return;
    Begin(texture);
    int base = int(m_vertices.size());
    auto vert = [&](Vec2 f) {
        // The fraction is also the texture coordinate, so a partial fan uncovers the image instead
        // of squeezing it.
        Vec2 p = q.o + q.u * f.x + q.v * f.y;
        m_vertices.push_back(SDL_Vertex{SDL_FPoint{p.x, p.y}, color, SDL_FPoint{f.x, f.y}});
    };
    vert({0.5f, 0.5f});
    for (int i = 0; i < count; ++i) vert(points[i]);
    for (int i = 0; i + 1 < count; ++i) {
        m_indices.push_back(base);
        m_indices.push_back(base + 1 + i);
        m_indices.push_back(base + 2 + i);
    }
}

// ---------------------------------------------------------------- world

void SceneRenderer::DrawCamera(Camera& camera, bool clear) {
    if (clear) ClearWith(camera);
    auto map = [&](Vec2 w) { return ToOutput(camera.WorldToScreenPoint(Vec3(w)).xy()); };
    // Three projected points give the whole world-to-output mapping, which saves a camera call for
    // each item. This is right only for a mapping that keeps parallel lines parallel, as an
    // orthographic view does.
    const Vec2 origin = map({0, 0});
    const Vec2 ex = map({1, 0}) - origin, ey = map({0, 1}) - origin;
    auto at = [&](Vec2 w) { return origin + ex * w.x + ey * w.y; };

    CollectWorldDrawList(camera, m_world);
    CollectLights(camera, m_lights);
    // Sprites on negative sorting layers are the backdrop: the lights add over them.
    size_t next = 0;
    // The list has to arrive ordered by sorting layer: the loop stops at the first item on layer 0
    // or above, and next carries on from there after the lights.
    for (; next < m_world.size() && m_world[next].sortingLayer < 0; ++next) DrawWorldItem(m_world[next], origin, ex, ey);
    const SpriteTexture& glow = m_sprites.Glow();
    for (Light2D* light : m_lights) {
        Vec2 c = at(light->transform()->position().xy());
        float ppu = ey.Length();
        Color lc = light->color;
        float i = Clamp(light->intensity, 0, 4);
        // A light is a wide faint disc and, with an inner radius, a tighter one on top; at
        // intensity 1 their strengths are 0.3 and 0.25. ToSdl caps each channel, so intensity 4 on
        // a full channel gives 1.2 and is cut to 255.
        auto disc = [&](float radius, float strength) {
            float r = radius * ppu;
            if (r <= 0.5f) return;
            SDL_Color col = ToSdl({lc.r * i * strength, lc.g * i * strength, lc.b * i * strength, 1}, lc.a);
            Push(glow.texture, Quad{c - Vec2{r, r}, {2 * r, 0}, {0, 2 * r}}, 0, 0, 1, 1, col);
        };
        disc(light->outerRadius, 0.3f);
        if (light->innerRadius > 0) disc(light->innerRadius * 1.6f, 0.25f);
        ++m_stats.lights;
    }
    for (; next < m_world.size(); ++next) DrawWorldItem(m_world[next], origin, ex, ey);

}

// The background colour, with its shade as opaque bands of vertex colours:
// one pass over the screen, as a flat clear would be.
void SceneRenderer::ClearWith(const Camera& camera) {
    if (!m_submit) return;
    // Queued geometry goes first to keep the paint order, and because the bands below reuse the
    // same vectors and test for base == 0.
    Flush();
    const Color bg = camera.backgroundColor;
    if (camera.backgroundShade.empty()) {
        SDL_Color c = ToSdl(bg, 1);
        SDL_SetRenderDrawColor(m_renderer, c.r, c.g, c.b, 255);
        SDL_RenderFillRect(m_renderer, &m_viewport);
        return;
    }
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_GetRenderDrawBlendMode(m_renderer, &blend);
    // Blending off makes the bands overwrite old pixels; the former mode is restored at the end.
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
    const float x0 = float(m_viewport.x), x1 = x0 + float(m_viewport.w);
    auto row = [&](float at, Color stop) {
        float y = float(m_viewport.y) + Clamp(at, 0, 1) * float(m_viewport.h);
        // A stop's alpha is its weight over the background colour, not transparency: 0.25 moves a
        // quarter of the way towards the stop.
        auto mix = [&](float a, float b) { return a + (b - a) * stop.a; };
        SDL_Color c = ToSdl({mix(bg.r, stop.r), mix(bg.g, stop.g), mix(bg.b, stop.b), 1}, 1);
        int base = int(m_vertices.size());
        m_vertices.push_back(SDL_Vertex{SDL_FPoint{x0, y}, c, SDL_FPoint{0, 0}});
        m_vertices.push_back(SDL_Vertex{SDL_FPoint{x1, y}, c, SDL_FPoint{0, 0}});
        if (base == 0) return;
        // Joins this row to the one before: with base 2 the triangles are 0, 1, 3 and 0, 3, 2. The
        // first row has nothing above it, hence the return.
        for (int i : {-2, -1, 1, -2, 1, 0}) m_indices.push_back(base + i);
    };
    const auto& stops = camera.backgroundShade;
    if (stops.front().at > 0) row(0, stops.front().color);
    for (const BackgroundStop& s : stops) row(s.at, s.color);
    if (stops.back().at < 1) row(1, stops.back().color);
    SDL_RenderGeometry(m_renderer, nullptr, m_vertices.data(), int(m_vertices.size()), m_indices.data(),
                       int(m_indices.size()));
    SDL_SetRenderDrawBlendMode(m_renderer, blend);
    m_vertices.clear();
    m_indices.clear();
}

void SceneRenderer::DrawWorldItem(const WorldDrawItem& item, Vec2 origin, Vec2 ex, Vec2 ey) {
    if (item.text) {
        DrawWorldText(*item.text, origin, ex, ey);
        return;
    }
    auto at = [&](Vec2 w) { return origin + ex * w.x + ey * w.y; };
    const SpriteRenderer* r = item.sprite;
    SpriteInstance s = item.instance;
    if (r) {
        const Transform* t = r->transform();
        const Vec3 scale = t->lossyScale();
        s = {t->position().xy(), t->rotation(), {r->size.x * scale.x, r->size.y * scale.y}, r->color};
    }
    const bool flipX = r && r->flipX, flipY = r && r->flipY;
    const float hw = s.size.x * 0.5f, hh = s.size.y * 0.5f;
    auto corner = [&](float x, float y) { return at(s.position + Rotate({x, y}, s.rotation)); };
    Vec2 tl = corner(-hw, hh);
    // World y is up here, so the top left is (-hw, hh). Three rotated corners describe the quad,
    // and a negative scale mirrors it.
    Quad q{tl, corner(hw, hh) - tl, corner(-hw, -hh) - tl};
    const SpriteTexture& tex = m_sprites.Get(r ? r->sprite : item.list->sprite);
    SDL_Color color = ToSdl(s.color, s.color.a);
    if (color.a == 0 || !tex.texture) return;
    if (tex.borderX > 0 || tex.borderY > 0) PushSliced(tex, q, flipX, flipY, color);
    else Push(tex.texture, q, flipX ? 1.f : 0.f, flipY ? 1.f : 0.f, flipX ? 0.f : 1.f, flipY ? 0.f : 1.f, color);
    ++m_stats.sprites;
}

void SceneRenderer::DrawWorldText(Text& text, Vec2 origin, Vec2 ex, Vec2 ey) {
    // Glyphs are rendered for a camera of orthographic size 5 and scaled to the real one.
    float refPpu = float(m_viewport.h) / 10.f;
    // At a viewport height of 720, refPpu is 72 and font size 10 asks for 72 pixel glyphs; 4 is
    // the floor.
    int px = std::max(4, int(std::lround(float(text.fontSize()) / 10.f * refPpu)));
    const TextTexture* tex = m_texts.ForText(text, px);
    if (!tex) return;
    const Transform* t = text.transform();
    Vec3 pos = t->position(), scale = t->lossyScale();
    // Zoom changes only this factor, so the requested glyph size stays the same while the camera
    // zooms: orthographic size 10 gives 0.5.
    float k = ey.Length() / refPpu;
    float w = float(tex->width) * k * std::abs(scale.x), h = float(tex->height) * k * std::abs(scale.y);
    float rot = t->rotation() * kDeg2Rad;
    Vec2 right{std::cos(rot), -std::sin(rot)}, down{std::sin(rot), std::cos(rot)};
    Vec2 a = AnchorFraction(text.alignment());
    Vec2 p = origin + ex * pos.x + ey * pos.y;
    Quad q{p - right * (w * a.x) - down * (h * a.y), right * w, down * h};
    Push(tex->texture, q, 0, 0, 1, 1, ToSdl(text.color, text.color.a));
    ++m_stats.texts;
}

// ---------------------------------------------------------------- canvases

size_t SceneRenderer::Cover() const {
    for (size_t i = m_ui.size(); i-- > 0;) {
        const UIDrawItem& item = m_ui[i];
        auto* image = dynamic_cast<Image*>(item.graphic);
        // Buttons are left out because DrawImage may shrink or fade them, and aspect-preserving
        // images because they may leave gaps.
        if (!image || item.button || image->preserveAspect) continue;
        if (image->type == Image::Type::Filled && image->fillAmount() < 1) continue;
        if (ToSdl(image->color, item.alpha).a != 255) continue;
        const SpriteTexture* tex = m_sprites.Painted(image->sprite);
        if (!tex || !tex->opaque) continue;
        Rect r = ToOutput(item.screenRect);
        if (r.x <= float(m_viewport.x) && r.y <= float(m_viewport.y) && r.x + r.width >= float(m_viewport.x + m_viewport.w) &&
            r.y + r.height >= float(m_viewport.y + m_viewport.h))
            return i;
    }
    return std::string::npos;
}

void SceneRenderer::DrawCanvases(size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
        const UIDrawItem& item = m_ui[i];
        if (!item.graphic || item.alpha <= 0) continue;
        if (auto* image = dynamic_cast<Image*>(item.graphic)) DrawImage(item, *image);
        else if (auto* text = dynamic_cast<Text*>(item.graphic)) DrawUIText(item, *text);
    }
}

void SceneRenderer::DrawImage(const UIDrawItem& item, Image& image) {
    Rect r = ToOutput(item.screenRect);
    if (r.width <= 0 || r.height <= 0) return;
    const SpriteTexture& tex = m_sprites.Get(image.sprite);
    if (!tex.texture) return;
    Color c = image.color;
    float alpha = item.alpha;
    if (Button* b = item.button) {
        // Disabled wins over pressed, so such a button is faded but not shrunk.
        if (!b->IsInteractable() || !item.interactable) {
            c = {c.r * kPressedShade, c.g * kPressedShade, c.b * kPressedShade, c.a};
            alpha *= 0.5f;
        } else if (EventSystem::pressedButton() == b) {
            c = {c.r * kPressedShade, c.g * kPressedShade, c.b * kPressedShade, c.a};
            r = {r.x + r.width * (1 - kPressedScale) * 0.5f, r.y + r.height * (1 - kPressedScale) * 0.5f,
                 r.width * kPressedScale, r.height * kPressedScale};
        }
    }
    SDL_Color color = ToSdl(c, alpha);
    if (color.a == 0) return;
    // Fits the sprite inside the rectangle and centres it: a 200x100 texture in a 100x100 box
    // becomes 100x50, moved down by 25.
    if (image.preserveAspect && image.sprite && tex.width > 0 && tex.height > 0) {
        float aspect = float(tex.width) / float(tex.height);
        if (r.width / r.height > aspect) {
            float w = r.height * aspect;
            r.x += (r.width - w) * 0.5f;
            r.width = w;
        } else {
            float h = r.width / aspect;
            r.y += (r.height - h) * 0.5f;
            r.height = h;
        }
    }
    Quad q{{r.x, r.y}, {r.width, 0}, {0, r.height}};
    ++m_stats.images;
    // A full image takes the usual paths below and so keeps its sliced borders; a partial fill
    // ignores them.
    if (image.type == Image::Type::Filled && image.fillAmount() < 1) {
        DrawFilled(tex, q, image, color);
    } else if (image.sprite && (tex.borderX > 0 || tex.borderY > 0)) {
        PushSliced(tex, q, false, false, color);
    } else {
        Push(tex.texture, q, 0, 0, 1, 1, color);
    }
}

void SceneRenderer::DrawFilled(const SpriteTexture& tex, const Quad& q, const Image& image, SDL_Color color) {
    float f = image.fillAmount();
    if (f <= 0) return;
    switch (image.fillMethod) {
        case Image::FillMethod::Horizontal: {
            // Position and texture are cut alike, so nothing is stretched: 0.25 from origin 1
            // shows 0.75 to 1.
            float a0 = image.fillOrigin == 1 ? 1 - f : 0, a1 = image.fillOrigin == 1 ? 1 : f;
            Push(tex.texture, Quad{q.o + q.u * a0, q.u * (a1 - a0), q.v}, a0, 0, a1, 1, color);
            break;
        }
        case Image::FillMethod::Vertical: {
            // Fractions run downward; origin 0 is the bottom.
            float b0 = image.fillOrigin == 1 ? 0 : 1 - f, b1 = image.fillOrigin == 1 ? f : 1;
            Push(tex.texture, Quad{q.o + q.v * b0, q.u, q.v * (b1 - b0)}, 0, b0, 1, b1, color);
            break;
        }
        case Image::FillMethod::Radial360: {
            static constexpr float kStart[4] = {-90, 0, 90, 180};  // bottom, right, top, left
            float start = kStart[std::clamp(image.fillOrigin, 0, 3)];
            float sweep = 360.f * f * (image.fillClockwise ? -1.f : 1.f);
            Vec2 pts[12];
            int n = 0;
            auto add = [&](float deg) {
                Vec2 e = SquareEdge(deg);
                pts[n++] = {(e.x + 1) * 0.5f, (1 - e.y) * 0.5f};
            };
            add(start);
            // The square's corners inside the sweep keep the fill's outline straight.
            float step = sweep < 0 ? -90.f : 90.f;
            // Corners lie at 45 degrees plus multiples of 90; this finds the first one in the
            // sweep's direction. Half a clockwise fill from the top starts at 90 and passes 45 and
            // -45 before ending at -90, four points in all.
            float corner = sweep < 0 ? std::floor((start - 45.f) / 90.f) * 90.f + 45.f : std::ceil((start - 45.f) / 90.f) * 90.f + 45.f;
            if (corner == start) corner += step;
            for (; n < 10 && (sweep < 0 ? corner > start + sweep : corner < start + sweep); corner += step) add(corner);
            add(start + sweep);
            PushFan(tex.texture, q, pts, n, color);
            break;
        }
    }
}

void SceneRenderer::DrawUIText(const UIDrawItem& item, Text& text) {
    if (!item.canvas) return;
    float sf = item.canvas->scaleFactor();
    int px = std::max(4, int(std::lround(float(text.fontSize()) * sf * m_k)));
    const TextTexture* tex = m_texts.ForText(text, px);
    if (!tex) return;
    Rect r = ToOutput(item.screenRect);
    // Scaled rectangles (pop-in tweens) scale their glyphs too.
    float scale = 1;
    if (RectTransform* rt = text.rectTransform()) {
        // Only heights are compared: a pop-in at half height draws the same texture at 0.5 instead
        // of asking for a new glyph size each frame.
        float unscaled = rt->rect().height * sf * m_k;
        if (unscaled > 0) scale = r.height / unscaled;
    }
    float w = float(tex->width) * scale, h = float(tex->height) * scale;
    Vec2 a = AnchorFraction(text.alignment());
    // The anchor fraction shares out the free space, which may be negative: 120 pixel text centred
    // in 100 starts 10 to the left.
    Quad q{{r.x + (r.width - w) * a.x, r.y + (r.height - h) * a.y}, {w, 0}, {0, h}};
    Push(tex->texture, q, 0, 0, 1, 1, ToSdl(text.color, item.alpha));
    ++m_stats.texts;
}

void SceneRenderer::DrawLabels() {
    std::span<const GUILabelItem> labels = GUI::labels();
    if (labels.empty()) return;
    m_labelOrder.clear();
    // Sorting indices leaves the engine's label list untouched, and the stable sort keeps equal
    // depths in the order given.
    for (int i = 0; i < int(labels.size()); ++i) m_labelOrder.push_back(i);
    // Lower depth draws on top.
    std::stable_sort(m_labelOrder.begin(), m_labelOrder.end(),
                     [&](int a, int b) { return labels[size_t(a)].depth > labels[size_t(b)].depth; });
    for (int i : m_labelOrder) {
        const GUILabelItem& l = labels[size_t(i)];
        int size = l.style.fontSize > 0 ? l.style.fontSize : kDefaultLabelSize;
        int px = std::max(4, int(std::lround(float(size) * m_k)));
        // Label positions are taken as y down from the top, so ToOutput's flip is not used.
        Rect r{float(m_viewport.x) + l.position.x * m_k, float(m_viewport.y) + l.position.y * m_k, l.position.width * m_k,
               l.position.height * m_k};
        // 0 stands for no wrapping; the minimum of 1 keeps a very narrow label from switching it
        // off.
        int wrap = l.style.wordWrap ? std::max(1, int(r.width)) : 0;
        const TextTexture* tex = m_texts.ForLabel(l.text, px, l.style.alignment, wrap);
        if (!tex) continue;
        float w = float(tex->width), h = float(tex->height);
        Vec2 a = AnchorFraction(l.style.alignment);
        Push(tex->texture, Quad{{r.x + (r.width - w) * a.x, r.y + (r.height - h) * a.y}, {w, 0}, {0, h}}, 0, 0, 1, 1,
             ToSdl(l.style.normal.textColor, l.style.normal.textColor.a));
        ++m_stats.labels;
    }
}

}  // namespace engine::sdl
