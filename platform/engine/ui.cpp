/*
 * Places UI rectangles, flattens the canvases into one ordered draw list, turns pointer input into
 * button clicks and collects immediate-mode labels for each frame. Placement is not cached: a
 * Frame is worked out from the root canvas down on every request, in canvas units, and multiplied
 * by the canvas scale factor only to reach pixels. Hit testing rebuilds the same draw list and
 * reads it backward, so later items win. Registries, scratch lists, pointer state and labels share
 * one UIState found through the current services, which must therefore exist before a Canvas or
 * Text is constructed. The first canvas and the first label each install the system that serves
 * them.
 */
#include "platform/engine/ui.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/module_states.h"

namespace engine {
namespace {

// A rectangle's placement in canvas units: its pivot's canvas point, the scale
// accumulated down the hierarchy, its own size and pivot.
struct Frame {
    Vec2 origin;
    Vec2 scale{1, 1};
    Vec2 size;
    Vec2 pivot{0.5f, 0.5f};
};

// The pivot point stays fixed while the size is scaled around it. A negative scale gives a
// negative width or height, which is folded back: size 100, scale -1, pivot 0.5 and origin 0 give
// x = 50, w = -100, and then x = -50, w = 100.
Rect CanvasRectOf(const Frame& f) {
    float w = f.size.x * f.scale.x, h = f.size.y * f.scale.y;
    float x = f.origin.x - f.pivot.x * w, y = f.origin.y - f.pivot.y * h;
    if (w < 0) { x += w; w = -w; }
    if (h < 0) { y += h; h = -h; }
    return {x, y, w, h};
}

Rect Scaled(const Rect& r, float s) { return {r.x * s, r.y * s, r.width * s, r.height * s}; }

// The origin is the centre because the pivot is 0.5: for 800x600 it is (400, 300), and
// CanvasRectOf gives back (0, 0, 800, 600).
Frame ScreenFrame(Vec2 size) { return {size * 0.5f, {1, 1}, size, {0.5f, 0.5f}}; }

// Derives a child's frame from its parent's. Anchors are fractions of the parent's size, measured
// in the parent's own space where its pivot is zero. With a parent 200 wide, pivot 0.5, anchors 0
// and 1 and sizeDelta -20, the anchors lie at -100 and 100, and the child is 180 wide.
Frame ChildFrame(const Frame& p, const GameObject* go, const RectTransform* rt) {
    Vec3 ls = go->transform()->localScale();
    // Without a rectangle the object passes its parent's rectangle on to its children; only its
    // local scale counts, not its local position.
    if (!rt) return {p.origin, {p.scale.x * ls.x, p.scale.y * ls.y}, p.size, p.pivot};
    Vec2 parentMin{-p.pivot.x * p.size.x, -p.pivot.y * p.size.y};
    Vec2 aMin{parentMin.x + p.size.x * rt->anchorMin.x, parentMin.y + p.size.y * rt->anchorMin.y};
    Vec2 aMax{parentMin.x + p.size.x * rt->anchorMax.x, parentMin.y + p.size.y * rt->anchorMax.y};
    Vec2 span = aMax - aMin;
    Vec2 reference{aMin.x + span.x * rt->pivot.x, aMin.y + span.y * rt->pivot.y};
    Vec2 pivotLocal = reference + rt->anchoredPosition;
    Frame f;
    // The offset is scaled by the parent's scale only. The child's own scale acts around its
    // pivot, so it must not move the pivot.
    f.origin = {p.origin.x + p.scale.x * pivotLocal.x, p.origin.y + p.scale.y * pivotLocal.y};
    f.scale = {p.scale.x * ls.x, p.scale.y * ls.y};
    f.size = span + rt->sizeDelta;
    f.pivot = rt->pivot;
    return f;
}

// The frame of `go` and the root canvas it lives in (null: the bare screen at scale 1).
Frame FrameOf(const GameObject* go, Canvas** root) {
    Transform* parent = go->transform()->parent();
    // The root canvas ends the climb and fills the screen, so its own anchors and local scale play
    // no part. A nested canvas is placed like an ordinary child.
    if (Canvas* c = go->GetComponent<Canvas>(); c && c->isRootCanvas()) {
        *root = c;
        return ScreenFrame(c->size());
    }
    if (!parent) {
        *root = nullptr;
        return ChildFrame(ScreenFrame({float(Screen::width()), float(Screen::height())}), go,
                          go->GetComponent<RectTransform>());
    }
    return ChildFrame(FrameOf(parent->gameObject(), root), go, go->GetComponent<RectTransform>());
}

float ScaleOf(const Canvas* c) { return c ? c->scaleFactor() : 1.f; }

struct EventState {
    // The button under the last press, kept until the release decides whether it was a click.
    Ref<Button> pressed;
    // The all-ones start value matches no real frame number, so the first frame is not taken for
    // one already handled.
    uint64_t processedFrame = ~uint64_t(0);
    // Frame and position for which `over` was computed; both must match for it to be reused.
    uint64_t overFrame = ~uint64_t(0);
    Vec2 overPosition;
    bool over = false;
};

class EventSystemImpl : public System {
public:
    void OnFrameStep(float) override { EventSystem::Process(); }
    void OnSceneLoaded() override;
};

struct LabelList {
    std::vector<GUILabelItem> items;
    // Items in use this frame. Entries beyond it are leftovers whose string storage is reused.
    size_t count = 0;
};

class GUISystem : public System {
public:
    // The late step runs just before the frame's OnGUI pass.
    void OnLateFrame() override;
};

struct UIState : ModuleState {
    std::vector<Canvas*> canvases;
    std::vector<Text*> texts;
    std::vector<Canvas*> rootScratch;
    // Overwritten by every Raycast, so its contents must not be kept across calls.
    std::vector<UIDrawItem> hitScratch;
    EventState events;
    EventSystemImpl eventSystem;
    bool eventSystemInstalled = false;
    LabelList labels;
    GUISystem guiSystem;
    bool guiSystemInstalled = false;
    int depth = 0;
};

UIState& State() { return *static_cast<UIState*>(CurrentServices().ui); }

// Any type other than Canvas gets the text list, so a third registered type needs its own branch
// here.
template <class T>
std::vector<T*>& Registry() {
    if constexpr (std::is_same_v<T, Canvas>) return State().canvases;
    else return State().texts;
}

// A node's UI components, found in one pass: its rectangle and its first
// enabled graphic, button and canvas group.
struct NodeParts {
    const RectTransform* rect = nullptr;
    Graphic* graphic = nullptr;
    Button* button = nullptr;
    const CanvasGroup* group = nullptr;
};

// One dynamic_cast finds the UI components, and uiKind then picks the static_cast, so a class must
// report the kind that matches its real type. The rectangle counts even when disabled, because
// layout still needs it; the other parts must be active and enabled.
NodeParts PartsOf(const GameObject* go) {
    NodeParts p;
    for (auto& c : go->components()) {
        auto* ui = dynamic_cast<UIBehaviour*>(c.get());
        if (!ui) continue;
        bool on = ui->isActiveAndEnabled();
        switch (ui->uiKind()) {
            case UIBehaviour::Kind::Rect:
                if (!p.rect) p.rect = static_cast<const RectTransform*>(ui);
                break;
            case UIBehaviour::Kind::Graphic:
                if (!p.graphic && on) p.graphic = static_cast<Graphic*>(ui);
                break;
            case UIBehaviour::Kind::Button:
                if (!p.button && on) p.button = static_cast<Button*>(ui);
                break;
            case UIBehaviour::Kind::Group:
                if (!p.group && on) p.group = static_cast<const CanvasGroup*>(ui);
                break;
            case UIBehaviour::Kind::Canvas: break;
        }
    }
    return p;
}

CanvasGroup::State Apply(CanvasGroup::State s, const CanvasGroup& g) {
    if (g.ignoreParentGroups) s = {};
    s.alpha *= g.alpha();
    s.interactable = s.interactable && g.interactable;
    s.blocksRaycasts = s.blocksRaycasts && g.blocksRaycasts;
    return s;
}

// Depth-first walk that appends a node before its children and siblings in child order; Raycast
// depends on this order. Testing activeSelf is enough, since an inactive parent has already
// stopped the walk.
void Visit(GameObject* go, const Frame& parent, CanvasGroup::State state, Canvas* root, float scale, bool isRoot,
           std::vector<UIDrawItem>& out) {
    if (!go->activeSelf() || go->destroyed()) return;
    NodeParts parts = PartsOf(go);
    // For the root, `parent` is already the canvas's own frame; applying ChildFrame would place it
    // a second time.
    Frame f = isRoot ? parent : ChildFrame(parent, go, parts.rect);
    if (parts.group) state = Apply(state, *parts.group);
    if (parts.graphic || parts.button) {
        UIDrawItem item;
        item.gameObject = go;
        item.canvas = root;
        item.graphic = parts.graphic;
        item.button = parts.button;
        item.screenRect = Scaled(CanvasRectOf(f), scale);
        // The group alpha is also stored apart from the colour, so a button can still be hit when
        // its graphic is fully transparent.
        item.alpha = (parts.graphic ? parts.graphic->color.a : 1.f) * state.alpha;
        item.groupAlpha = state.alpha;
        item.blocksRaycasts = state.blocksRaycasts;
        item.interactable = state.interactable;
        out.push_back(item);
    }
    for (Transform* child : go->transform()->children()) Visit(child->gameObject(), f, state, root, scale, false, out);
}

std::vector<Canvas*>& RootScratch() { return State().rootScratch; }
std::vector<UIDrawItem>& HitScratch() { return State().hitScratch; }

}  // namespace

std::unique_ptr<ModuleState> MakeUIState() { return std::make_unique<UIState>(); }

// ---------------------------------------------------------------- rectangles

void RectTransform::Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
}

// In the rectangle's own space, with the pivot at zero and no scale applied: 100x40 with a centred
// pivot gives (-50, -20, 100, 40).
Rect RectTransform::rect() const {
    Canvas* root = nullptr;
    Frame f = FrameOf(gameObject(), &root);
    return {-f.pivot.x * f.size.x, -f.pivot.y * f.size.y, f.size.x, f.size.y};
}

Rect RectTransform::GetCanvasRect() const {
    Canvas* root = nullptr;
    return CanvasRectOf(FrameOf(gameObject(), &root));
}

Rect RectTransform::GetScreenRect() const {
    Canvas* root = nullptr;
    Frame f = FrameOf(gameObject(), &root);
    return Scaled(CanvasRectOf(f), ScaleOf(root));
}

Canvas* RectTransform::canvas() const {
    Canvas* found = nullptr;
    for (const Transform* t = transform(); t; t = t->parent())
        if (Canvas* c = t->gameObject()->GetComponent<Canvas>()) found = c;
    // The walk goes on to the top and overwrites earlier finds, so this is the outermost canvas,
    // or null if there is none.
    return found;
}

// Undoes the placement in reverse: pixels to canvas units, then minus the pivot's point, then
// divided by the accumulated scale. Returns false and leaves `local` untouched for a null
// rectangle or a zero scale, which can't be inverted.
bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rt, Vec2 screen, Vec2* local) {
    if (!rt) return false;
    Canvas* root = nullptr;
    Frame f = FrameOf(rt->gameObject(), &root);
    if (f.scale.x == 0 || f.scale.y == 0) return false;
    Vec2 c = screen / ScaleOf(root);
    if (local) *local = {(c.x - f.origin.x) / f.scale.x, (c.y - f.origin.y) / f.scale.y};
    return true;
}

// Compares in local space, where rect() is unscaled, so a mirrored rectangle needs no special
// case.
bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rt, Vec2 screen) {
    Vec2 local;
    if (!ScreenPointToLocalPointInRectangle(rt, screen, &local)) return false;
    return rt->rect().Contains(local);
}

Vec2 RectTransformUtility::LocalPointToScreenPoint(const RectTransform* rt, Vec2 local) {
    if (!rt) return {};
    Canvas* root = nullptr;
    Frame f = FrameOf(rt->gameObject(), &root);
    Vec2 c{f.origin.x + local.x * f.scale.x, f.origin.y + local.y * f.scale.y};
    return c * ScaleOf(root);
}

// ---------------------------------------------------------------- canvas

Canvas::Canvas() {
    // Registration happens during construction, so the list can hold a canvas with no game object
    // yet; CollectCanvasDrawList checks for that.
    Registry<Canvas>().push_back(this);
    EventSystem::Install();
}
Canvas::~Canvas() { std::erase(Registry<Canvas>(), this); }
const std::vector<Canvas*>& Canvas::All() { return Registry<Canvas>(); }

float Canvas::scaleFactor() const {
    if (scaleMode == ScaleMode::ConstantPixelSize) return constantScaleFactor > 0 ? constantScaleFactor : 1.f;
    // A zero or negative size has no usable logarithm, so the scale falls back to 1.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || Screen::width() <= 0 || Screen::height() <= 0)
        return 1.f;
    float logW = std::log2(float(Screen::width()) / referenceResolution.x);
    float logH = std::log2(float(Screen::height()) / referenceResolution.y);
    // Blending logarithms makes doubling and halving weigh the same. For a 1920x1080 reference on
    // a 3840x1080 screen the logs are 1 and 0; a match of 0.5 gives 2^0.5, about 1.41, while 0
    // gives 2 and 1 gives 1.
    return std::exp2(Lerp(logW, logH, Clamp(matchWidthOrHeight, 0, 1)));
}

Vec2 Canvas::size() const {
    float s = scaleFactor();
    return {float(Screen::width()) / s, float(Screen::height()) / s};
}

// A canvas on any ancestor makes this one nested, even if that ancestor's canvas is disabled.
bool Canvas::isRootCanvas() const {
    for (const Transform* t = transform()->parent(); t; t = t->parent())
        if (t->gameObject()->GetComponent<Canvas>()) return false;
    return true;
}

// Canvas points are measured from the screen's centre. On an 800x600 screen at scale 2 the canvas
// is 400x300, so pixel (800, 600) becomes (200, 150). CanvasToScreenPoint is the exact inverse.
Vec2 Canvas::ScreenToCanvasPoint(Vec2 screen) const { return screen / scaleFactor() - size() * 0.5f; }
Vec2 Canvas::CanvasToScreenPoint(Vec2 p) const { return (p + size() * 0.5f) * scaleFactor(); }

CanvasGroup::State CanvasGroup::Combined(const GameObject* go) {
    // Collected bottom-up; a group that ignores its parents ends the walk.
    State s;
    for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
        const CanvasGroup* g = t->gameObject()->GetComponent<CanvasGroup>();
        // A disabled group is passed over entirely, so its ignoreParentGroups doesn't end the walk
        // either.
        if (!g || !g->enabled()) continue;
        s.alpha *= g->alpha();
        s.interactable = s.interactable && g->interactable;
        s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
        // Checked after the group's own values are merged, since it ignores only the groups above
        // it.
        if (g->ignoreParentGroups) break;
    }
    return s;
}

// ---------------------------------------------------------------- graphics

RectTransform* Graphic::rectTransform() const { return gameObject()->GetComponent<RectTransform>(); }

Canvas* Graphic::canvas() const {
    Canvas* found = nullptr;
    for (const Transform* t = transform(); t; t = t->parent())
        if (Canvas* c = t->gameObject()->GetComponent<Canvas>()) found = c;
    return found;
}

Text::Text() { Registry<Text>().push_back(this); }
Text::~Text() { std::erase(Registry<Text>(), this); }
const std::vector<Text*>& Text::All() { return Registry<Text>(); }

void Text::SetText(std::string_view text) {
    // Setting the same text leaves the version alone, so a changed version means changed text.
    if (text == m_text) return;
    m_text.assign(text);
    ++m_version;
}
void Text::SetFontSize(int size) { Change(m_fontSize, size); }
void Text::SetAlignment(TextAnchor a) { Change(m_alignment, a); }
void Text::SetBold(bool bold) { Change(m_bold, bold); }

// ---------------------------------------------------------------- buttons

int UIEvent::AddListener(Listener fn) {
    int id = m_nextId++;
    m_entries.push_back({id, std::move(fn)});
    return id;
}

// Removal first marks the entry with id 0, which Invoke skips at once, even for a listener later
// in a call already running.
void UIEvent::RemoveListener(int id) {
    for (auto& e : m_entries)
        if (e.id == id) e.id = 0;
    Compact();
}

void UIEvent::RemoveAllListeners() {
    for (auto& e : m_entries) e.id = 0;
    Compact();
}

size_t UIEvent::listenerCount() const {
    return size_t(std::count_if(m_entries.begin(), m_entries.end(), [](const Entry& e) { return e.id != 0; }));
}

// Removed entries are dropped once no call is running, so a listener that
// removes itself is not destroyed while it runs.
void UIEvent::Compact() {
    // m_invoking counts nested calls, so only the outermost Invoke erases entries; an inner one
    // would shift the entries the outer loop is still indexing.
    if (m_invoking == 0) std::erase_if(m_entries, [](const Entry& e) { return e.id == 0; });
}

void UIEvent::Invoke(Component* owner, const char* name) {
    ++m_invoking;
    // The count is taken before the loop, so a listener added during the call first runs at the
    // next Invoke.
    const size_t n = m_entries.size();
    for (size_t i = 0; i < n; ++i) {
        Entry& e = m_entries[i];
        if (e.id != 0 && e.fn) Engine::Get().Call(owner, name, [&] { e.fn(); });
    }
    --m_invoking;
    Compact();
}

bool Button::IsInteractable() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::Combined(gameObject()).interactable;
}

// Runs the listeners without asking IsInteractable; Process relies on Raycast to return only
// interactable buttons.
void Button::Click() {
    onClick.Invoke(this, "onClick");
}

// ---------------------------------------------------------------- draw list

void CollectCanvasDrawList(std::vector<UIDrawItem>& out) {
    out.clear();
    auto& roots = RootScratch();
    roots.clear();
    for (Canvas* c : Registry<Canvas>())
        if (c->gameObject() && c->isActiveAndEnabled() && c->isRootCanvas()) roots.push_back(c);
    // Insertion sort by sortingOrder. The strict comparison keeps canvases of equal order in
    // registration order, so the list doesn't flicker between frames.
    for (size_t i = 1; i < roots.size(); ++i)
        for (size_t j = i; j > 0 && roots[j - 1]->sortingOrder > roots[j]->sortingOrder; --j)
            std::swap(roots[j - 1], roots[j]);
    for (Canvas* c : roots) {
        Frame root = ScreenFrame(c->size());
        // Groups above the canvas still apply to it.
        CanvasGroup::State above = CanvasGroup::Combined(c->transform()->parent() ? c->transform()->parent()->gameObject() : nullptr);
        Visit(c->gameObject(), root, above, c, c->scaleFactor(), true, out);
    }
}

// ---------------------------------------------------------------- event system

namespace {

EventState& Events() { return State().events; }

// Forgets the press, so a release after the load can't click a button pressed before it.
void EventSystemImpl::OnSceneLoaded() { Events().pressed.reset(); }

bool PointerActive() {
    return Input::GetMouseButton(0) || Input::GetMouseButtonDown(0) || Input::GetMouseButtonUp(0);
}

}  // namespace

void EventSystem::Install() {
    UIState& s = State();
    if (s.eventSystemInstalled) return;
    s.eventSystemInstalled = true;
    Engine::Get().AddSystem(&s.eventSystem);
}

// Finds the topmost blocking item under the point and returns whether there is one. `button` may
// be null; it is set only when an interactable button takes the hit.
bool EventSystem::Raycast(Vec2 screen, Button** button) {
    if (button) *button = nullptr;
    auto& items = HitScratch();
    CollectCanvasDrawList(items);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!it->blocksRaycasts) continue;
        // A graphic needs raycastTarget and a visible alpha; an enabled button catches hits over
        // its own rectangle as long as its group alpha is above zero.
        const bool target = (it->graphic && it->graphic->raycastTarget && it->alpha > 0) ||
                            (it->button && it->groupAlpha > 0);
        if (!target || !it->screenRect.Contains(screen)) continue;
        // A hit on a label or icon belongs to the nearest enabled button at or above it. If that
        // button isn't interactable the search still stops, so the hit neither passes to a button
        // further up nor falls through to what lies behind.
        for (const Transform* t = it->gameObject->transform(); t; t = t->parent()) {
            Button* b = PartsOf(t->gameObject()).button;
            if (!b) continue;
            if (button && b->IsInteractable()) *button = b;
            break;
        }
        return true;
    }
    return false;
}

bool EventSystem::IsPointerOverUI() {
    // With button 0 neither held nor changed this frame the answer is false, even if the pointer
    // rests on UI.
    if (!PointerActive()) return false;
    EventState& s = Events();
    Vec2 pos = Input::mousePosition();
    // Rebuilding the draw list is costly, so the answer is reused within a frame for the same
    // position; UI changed later in that frame is not noticed until the next.
    if (s.overFrame != Time::frameCount() || !(s.overPosition == pos)) {
        s.over = Raycast(pos, nullptr);
        s.overFrame = Time::frameCount();
        s.overPosition = pos;
    }
    return s.over;
}

Button* EventSystem::pressedButton() { return Events().pressed.get(); }

void EventSystem::Process() {
    EventState& s = Events();
    // Runs at most once per frame, so a direct call and the frame step can't both deliver the same
    // click.
    if (s.processedFrame == Time::frameCount()) return;
    s.processedFrame = Time::frameCount();
    Vec2 pos = Input::mousePosition();
    // The press comes before the release, so a tap that starts and ends within one frame still
    // clicks. A press on no button clears the previous one.
    if (Input::GetMouseButtonDown(0)) {
        Button* hit = nullptr;
        Raycast(pos, &hit);
        s.pressed = hit;
    }
    if (Input::GetMouseButtonUp(0)) {
        Button* pressed = s.pressed.get();
        // Cleared before Click, so listeners already see no pressed button.
        s.pressed.reset();
        if (!pressed) return;
        Button* hit = nullptr;
        Raycast(pos, &hit);
        // A click needs press and release on the same button; dragging off it before letting go
        // cancels.
        if (hit == pressed) pressed->Click();
    } else if (!Input::GetMouseButton(0)) {
        // Neither released nor held: the release was missed, so the stale press is dropped.
        s.pressed.reset();
    }
}

// ---------------------------------------------------------------- immediate-mode GUI

namespace {

LabelList& Labels() { return State().labels; }

// Only the count is reset; the items stay allocated for the next OnGUI pass.
void GUISystem::OnLateFrame() { Labels().count = 0; }

}  // namespace

int& GUI::depth() { return State().depth; }

void GUI::Label(Rect position, std::string_view text, const GUIStyle& style) {
    UIState& s = State();
    // Installed at the first label, so a program that draws none never runs the late step.
    if (!s.guiSystemInstalled) {
        s.guiSystemInstalled = true;
        Engine::Get().AddSystem(&s.guiSystem);
    }
    LabelList& list = Labels();
    // The list grows only when a frame uses more labels than any before it; otherwise an old item
    // is overwritten, which is why every field is set below.
    if (list.count == list.items.size()) list.items.emplace_back();
    GUILabelItem& item = list.items[list.count++];
    item.position = position;
    item.text.assign(text);
    item.style = style;
    item.depth = s.depth;
}

void GUI::Label(Rect position, std::string_view text) { Label(position, text, GUIStyle{}); }

// The view covers this frame's labels only. A later Label call may move the storage, so read it
// after the OnGUI pass and don't keep it.
std::span<const GUILabelItem> GUI::labels() {
    const LabelList& list = Labels();
    return {list.items.data(), list.count};
}

}  // namespace engine
