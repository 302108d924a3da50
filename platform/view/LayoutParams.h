#pragma once

#include <memory>

namespace Tavro::Platform {

// How a child asks to be sized by its parent: a size in pixels, MatchParent or WrapContent.
class LayoutParams {
public:
    static constexpr int MatchParent = -1;
    static constexpr int WrapContent = -2;

    LayoutParams(int width = WrapContent, int height = WrapContent) : Width(width), Height(height) {}
    virtual ~LayoutParams() = default;
    virtual std::shared_ptr<LayoutParams> Clone() const { return std::make_shared<LayoutParams>(*this); }

    int Width;
    int Height;
};

class MarginLayoutParams : public LayoutParams {
public:
    using LayoutParams::LayoutParams;
    explicit MarginLayoutParams(const LayoutParams& source) : LayoutParams(source) {}
    std::shared_ptr<LayoutParams> Clone() const override { return std::make_shared<MarginLayoutParams>(*this); }
    void SetMargins(int left, int top, int right, int bottom) {
        LeftMargin = left;
        TopMargin = top;
        RightMargin = right;
        BottomMargin = bottom;
    }
    int LeftMargin = 0;
    int TopMargin = 0;
    int RightMargin = 0;
    int BottomMargin = 0;
};

// Children of a FrameLayout: margins and gravity (−1 = the frame's default, top-left).
class FrameLayoutParams : public MarginLayoutParams {
public:
    FrameLayoutParams(int width = WrapContent, int height = WrapContent, int gravity = -1)
        : MarginLayoutParams(width, height), Gravity(gravity) {}
    explicit FrameLayoutParams(const LayoutParams& source) : MarginLayoutParams(source) {}
    std::shared_ptr<LayoutParams> Clone() const override { return std::make_shared<FrameLayoutParams>(*this); }
    int Gravity = -1;
};

// Children of a LinearLayout: margins, gravity across the orientation and a share of the spare space.
class LinearLayoutParams : public MarginLayoutParams {
public:
    LinearLayoutParams(int width = WrapContent, int height = WrapContent, float weight = 0.0f)
        : MarginLayoutParams(width, height), Weight(weight) {}
    explicit LinearLayoutParams(const LayoutParams& source) : MarginLayoutParams(source) {}
    std::shared_ptr<LayoutParams> Clone() const override { return std::make_shared<LinearLayoutParams>(*this); }
    float Weight = 0.0f;
    int Gravity = -1;
};

// A packed measure: a mode in the top two bits and a size.
class MeasureSpec {
public:
    static constexpr int Unspecified = 0;
    static constexpr int Exactly = 1 << 30;
    static constexpr int AtMost = 2 << 30;
    static constexpr int MakeMeasureSpec(int size, int mode) { return (size & ~(3 << 30)) | mode; }
    static constexpr int GetMode(int measure) { return measure & (3 << 30); }
    static constexpr int GetSize(int measure) { return measure & ~(3 << 30); }
};

}  // namespace Tavro::Platform
