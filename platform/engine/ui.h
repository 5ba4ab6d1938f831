#pragma once
// Screen-space UI: canvases, rectangles, images, texts, canvas groups and
// buttons; the event system that turns pointer taps into button clicks; and
// the immediate-mode label list filled from OnGUI.
//
// Coordinates: canvas units are screen pixels divided by the canvas's scale
// factor; a canvas rectangle has its origin at the canvas's bottom-left.
// Screen points are pixels from the bottom-left, except for the immediate-mode
// GUI, whose rectangles are pixels from the top-left.
// UI rectangles do not rotate. A nested canvas draws as part of its root
// canvas; only root canvases have a sort order of their own.
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/render.h"

namespace engine {

class Button;
class Canvas;
class Graphic;

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

// Base of the UI components; the canvas walk sorts a node's components with
// one type test each.
class UIBehaviour : public Component {
public:
    enum class Kind { Rect, Canvas, Group, Graphic, Button };
    virtual Kind uiKind() const = 0;
};

// A UI element's placement inside its parent's rectangle.
class RectTransform : public UIBehaviour {
public:
    Kind uiKind() const override { return Kind::Rect; }
    Vec2 anchorMin{0.5f, 0.5f};  // fractions of the parent rectangle
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};      // fraction of this rectangle
    Vec2 anchoredPosition;       // pivot relative to the anchors' reference point
    Vec2 sizeDelta{100, 100};    // size beyond the anchors' span

    // The object's transform scale (around the pivot, inherited by children).
    Vec3 localScale() const { return transform()->localScale(); }
    void SetLocalScale(Vec3 s) { transform()->SetLocalScale(s); }

    // This rectangle in its own units, relative to its pivot (before scaling).
    Rect rect() const;
    // In canvas units from the canvas's bottom-left, ancestors' scales applied.
    Rect GetCanvasRect() const;
    // In screen pixels from the bottom-left.
    Rect GetScreenRect() const;
    // The root canvas above (or on) this object, or null.
    Canvas* canvas() const;

    void SetAnchors(Vec2 min, Vec2 max) { anchorMin = min; anchorMax = max; }
    // Anchors at both corners of the parent and no size delta: fills the parent.
    void Stretch();
};

// Conversion helpers between screen pixels and rectangles.
class RectTransformUtility {
public:
    // Point relative to the rectangle's pivot in its own (unscaled) units.
    static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vec2 screen, Vec2* local);
    static bool RectangleContainsScreenPoint(const RectTransform* rect, Vec2 screen);
    static Vec2 LocalPointToScreenPoint(const RectTransform* rect, Vec2 local);
};

// A screen-space root of UI, drawn over the world.
class Canvas : public UIBehaviour {
public:
    Kind uiKind() const override { return Kind::Canvas; }
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

    Canvas();
    ~Canvas() override;
    // Every live canvas, in creation order.
    static const std::vector<Canvas*>& All();

    int sortingOrder = 0;  // higher draws on top and gets taps first
    ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0;  // 0: scale by width, 1: by height, between: log blend
    float constantScaleFactor = 1;  // used with ConstantPixelSize

    // Screen pixels per canvas unit.
    float scaleFactor() const;
    // The canvas's size in canvas units (the screen divided by the scale factor).
    Vec2 size() const;
    // No canvas above this one.
    bool isRootCanvas() const;

    // Relative to the canvas's centre, in canvas units.
    Vec2 ScreenToCanvasPoint(Vec2 screen) const;
    Vec2 CanvasToScreenPoint(Vec2 canvasPoint) const;
};

// Fades and gates a whole subtree of UI.
class CanvasGroup : public UIBehaviour {
public:
    Kind uiKind() const override { return Kind::Group; }
    float alpha() const { return m_alpha; }
    void SetAlpha(float a) { m_alpha = Clamp(a, 0, 1); }
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    struct State {
        float alpha = 1;
        bool interactable = true;
        bool blocksRaycasts = true;
    };
    // The combined effect of the groups on `go` and its ancestors.
    static State Combined(const GameObject* go);

private:
    float m_alpha = 1;
};

// Base of everything a canvas draws.
class Graphic : public UIBehaviour {
public:
    Kind uiKind() const override { return Kind::Graphic; }
    Color color = Color::White();  // tint; color.a is the alpha
    bool raycastTarget = true;     // receives (and so blocks) taps

    float alpha() const { return color.a; }
    void SetAlpha(float a) { color.a = a; }
    RectTransform* rectTransform() const;
    // The root canvas above, or null (a world-space text).
    Canvas* canvas() const;
};

class Image : public Graphic {
public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };

    Sprite sprite;  // none: a plain rectangle of the colour
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;  // Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top; Radial360: 0 bottom, 1 right, 2 top, 3 left
    bool fillClockwise = true;
    bool preserveAspect = false;

    float fillAmount() const { return m_fillAmount; }
    void SetFillAmount(float f) { m_fillAmount = Clamp(f, 0, 1); }

private:
    float m_fillAmount = 1;
};

// A text, in a canvas (placed by its RectTransform) or in the world (at its
// transform, with fontSize 10 one world unit tall).
class Text : public Graphic {
public:
    Text();
    ~Text() override;
    // Every live text, in creation order.
    static const std::vector<Text*>& All();

    const std::string& text() const { return m_text; }
    void SetText(std::string_view text);
    // Room for texts up to `length` characters, so setting them allocates nothing.
    void Reserve(size_t length) { m_text.reserve(length); }
    int fontSize() const { return m_fontSize; }
    void SetFontSize(int size);
    TextAnchor alignment() const { return m_alignment; }
    void SetAlignment(TextAnchor a);
    bool bold() const { return m_bold; }
    void SetBold(bool bold);
    // A dark rim around the letters, so the text reads over anything.
    bool outline() const { return m_outline; }
    void SetOutline(bool outline) { Change(m_outline, outline); }
    int sortingOrder = 0;  // world-space texts only

    // Bumped when the laid-out text changes (text, size, alignment, style), not
    // on colour: a renderer re-renders the glyphs only when this moves.
    uint32_t version() const { return m_version; }

private:
    template <class T>
    void Change(T& field, T value) {
        if (field == value) return;
        field = value;
        ++m_version;
    }
    std::string m_text;
    int m_fontSize = 36;
    TextAnchor m_alignment = TextAnchor::MiddleCenter;
    bool m_bold = false;
    bool m_outline = false;
    uint32_t m_version = 1;
};

// Listeners called in the order added. A listener may add listeners (they run
// from the next call) or remove them (at once, itself included). A throwing
// listener is reported (as a callback of `owner`) and the others still run.
class UIEvent {
public:
    using Listener = std::function<void()>;
    int AddListener(Listener fn);
    void RemoveListener(int id);
    void RemoveAllListeners();
    void Invoke(Component* owner = nullptr, const char* name = "Invoke");
    size_t listenerCount() const;

private:
    struct Entry {
        int id;  // 0 once removed
        Listener fn;
    };
    void Compact();
    // A deque keeps a running listener in place while others are added.
    std::deque<Entry> m_entries;
    int m_nextId = 1;
    int m_invoking = 0;
};

// A tappable rectangle: the object's RectTransform. It also takes taps on the
// graphics below it in the hierarchy.
class Button : public UIBehaviour {
public:
    Kind uiKind() const override { return Kind::Button; }
    bool interactable = true;
    UIEvent onClick;

    // The flag, the component's state and the canvas groups above.
    bool IsInteractable() const;
    // Runs the listeners as a tap does, interactable or not.
    void Click();
};

// One node a canvas draws or hit-tests, in draw order (back to front).
struct UIDrawItem {
    GameObject* gameObject = nullptr;
    Canvas* canvas = nullptr;     // the root canvas
    Graphic* graphic = nullptr;   // the node's Image or Text, if enabled
    Button* button = nullptr;     // the node's Button, if enabled
    Rect screenRect;              // pixels from the bottom-left
    float alpha = 1;              // the graphic's alpha times the canvas groups'
    float groupAlpha = 1;         // the canvas groups' alpha alone
    bool blocksRaycasts = true;   // canvas groups allow taps here
    bool interactable = true;     // canvas groups allow interaction here
};

// Root canvases by sort order (then creation), each subtree in hierarchy order;
// active objects only. `out` is cleared and refilled (no allocation once warm).
void CollectCanvasDrawList(std::vector<UIDrawItem>& out);

// Pointer taps on buttons. On press it finds the top-most raycast target under
// the pointer (canvas sort order, then hierarchy order, later siblings on top);
// the target's nearest enabled Button, if interactable, is pressed. Releasing
// over the same button clicks it; releasing elsewhere cancels. A target that is
// not part of a button, or a button that is not interactable, still takes the
// tap, so nothing below it is clicked. A graphic that is fully transparent
// (its own alpha times its groups') takes no taps; a button keeps its
// rectangle as long as its groups' alpha is above 0. Canvas groups with
// blocksRaycasts false let taps through their subtree; with interactable
// false their buttons are dead. Runs in the systems' frame step, after Update. Installed when the
// first canvas is made.
class EventSystem {
public:
    static void Install();
    // The pointer (held, or pressed or released this frame) is over a UI raycast
    // target; game code asks this to ignore taps that UI takes.
    static bool IsPointerOverUI();
    // The top-most button-or-blocker at a screen point: true when something is
    // hit; *button is its interactable button or null.
    static bool Raycast(Vec2 screen, Button** button);
    // The button held down since the press, if any.
    static Button* pressedButton();
    // Handles this frame's press and release; the engine calls it each frame.
    static void Process();
};

// Immediate-mode drawing from OnGUI: rectangles in screen pixels, origin top-left.
struct GUIStyleState {
    Color textColor = Color::White();
};
struct GUIStyle {
    GUIStyleState normal;
    int fontSize = 0;  // 0: the backend's default size
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wordWrap = false;
};
struct GUILabelItem {
    Rect position;
    std::string text;
    GUIStyle style;
    int depth = 0;  // lower depth draws on top
};

class GUI {
public:
    // Depth recorded with each label that follows.
    static int& depth();
    static void Label(Rect position, std::string_view text, const GUIStyle& style);
    static void Label(Rect position, std::string_view text);
    // The labels of the current frame's GUI pass, in call order. The list is
    // emptied at the start of every pass; its buffers are reused.
    static std::span<const GUILabelItem> labels();
};

}  // namespace engine
