#pragma once

#include <cstdint>
#include <optional>

namespace Tavro::Platform {

// A ratio of two whole numbers (width : height).
struct Rational {
    std::int32_t Numerator = 0;
    std::int32_t Denominator = 1;

    Rational() = default;
    Rational(std::int32_t numerator, std::int32_t denominator) : Numerator(numerator), Denominator(denominator) {}
    std::int32_t GetNumerator() const { return Numerator; }
    std::int32_t GetDenominator() const { return Denominator; }
    // NaN-free: 0 for a zero denominator.
    double DoubleValue() const { return Denominator == 0 ? 0.0 : static_cast<double>(Numerator) / Denominator; }
    bool operator==(const Rational&) const = default;
};

// The device configuration handed to configuration callbacks (nothing the screens read yet).
struct Configuration {
    bool operator==(const Configuration&) const = default;
};

// What picture-in-picture is entered with.
class PictureInPictureParams {
public:
    class Builder {
    public:
        Builder& SetAspectRatio(Rational ratio) {
            m_ratio = ratio;
            return *this;
        }
        PictureInPictureParams Build() const { return PictureInPictureParams(m_ratio); }

    private:
        std::optional<Rational> m_ratio;
    };

    PictureInPictureParams() = default;
    const std::optional<Rational>& GetAspectRatio() const { return m_ratio; }
    bool operator==(const PictureInPictureParams&) const = default;

private:
    explicit PictureInPictureParams(std::optional<Rational> ratio) : m_ratio(ratio) {}
    std::optional<Rational> m_ratio;
};

}  // namespace Tavro::Platform
