// The faces' weights the program gives Qt and the web engine so that every bold weight is drawn bold: a family without
// a semi-bold or heavier face is told lighter than regular in its own order, any other as it is; the family is found
// under every name the locale may give it.
#include "app/boldfaces.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

using app::BoldFaces;

TEST(BoldFaces, AFamilyWithoutABoldFaceIsToldLighterThanRegularInItsOwnOrder)
{
    const struct
    {
        double weight, heaviest, shown;
    } cases[] = {
        {FC_WEIGHT_MEDIUM, FC_WEIGHT_MEDIUM, FC_WEIGHT_BOOK},       // WenQuanYi Zen Hei: one face of 500
        {FC_WEIGHT_REGULAR, FC_WEIGHT_MEDIUM, 60},                  // below its heavier sister, as before
        {FC_WEIGHT_REGULAR, FC_WEIGHT_REGULAR, FC_WEIGHT_BOOK},     // one regular face
        {FC_WEIGHT_LIGHT, FC_WEIGHT_LIGHT, FC_WEIGHT_LIGHT},        // light enough already
        {FC_WEIGHT_REGULAR, FC_WEIGHT_DEMIBOLD, FC_WEIGHT_REGULAR}, // a semi-bold face: as it is
        {FC_WEIGHT_BOLD, FC_WEIGHT_BOLD, FC_WEIGHT_BOLD},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(BoldFaces::shownWeight(c.weight, c.heaviest), c.shown) << c.weight << " of " << c.heaviest;
}

namespace {

// The weight fontconfig gives the face it matches for the family, and that face's first family name.
std::pair<double, QString> matched(const char* family)
{
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* font = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    double weight = -1;
    FcChar8* name = nullptr;
    QString first;
    if (font) {
        FcPatternGetDouble(font, FC_WEIGHT, 0, &weight);
        if (FcPatternGetString(font, FC_FAMILY, 0, &name) == FcResultMatch)
            first = QString::fromUtf8(reinterpret_cast<const char*>(name));
        FcPatternDestroy(font);
    }
    return {weight, first};
}

} // namespace

TEST(BoldFaces, TheInstalledFontsAreToldSoUnderEveryNameOfTheFamily)
{
    if (matched("WenQuanYi Zen Hei").second != QStringLiteral("WenQuanYi Zen Hei"))
        GTEST_SKIP() << "WenQuanYi Zen Hei is not installed";
    const double dejaVuBold = matched("DejaVu Sans:bold").first;
    EXPECT_TRUE(BoldFaces::makeBoldShow().contains(QStringLiteral("WenQuanYi Zen Hei")));
    for (const char* name : {"WenQuanYi Zen Hei", "文泉驿正黑", "文泉驛正黑"}) {
        const auto [weight, family] = matched(name);
        EXPECT_EQ(family, QStringLiteral("WenQuanYi Zen Hei")) << name;
        EXPECT_DOUBLE_EQ(weight, FC_WEIGHT_BOOK) << name;
    }
    // A family with its own bold face keeps its weights.
    if (matched("DejaVu Sans").second == QStringLiteral("DejaVu Sans")) {
        EXPECT_DOUBLE_EQ(matched("DejaVu Sans:bold").first, dejaVuBold);
    }
}
