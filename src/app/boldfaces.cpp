#include "app/boldfaces.h"

#include <QHash>

#include <fontconfig/fontconfig.h>

namespace app {

namespace {

// The family a face belongs to: its first name, which the font gives and the locale does not choose.
QByteArray familyOf(FcPattern* face)
{
    FcChar8* name = nullptr;
    if (FcPatternGetString(face, FC_FAMILY, 0, &name) != FcResultMatch)
        return {};
    return QByteArray(reinterpret_cast<const char*>(name));
}

// The face's heaviest weight: a variable font's is the end of its range. False where the face names none.
bool heaviestOf(FcPattern* face, double* weight, bool* range)
{
    FcValue value;
    if (FcPatternGet(face, FC_WEIGHT, 0, &value) != FcResultMatch)
        return false;
    *range = value.type == FcTypeRange;
    if (*range) {
        double begin = 0;
        return FcRangeGetDouble(value.u.r, &begin, weight);
    }
    return FcPatternGetDouble(face, FC_WEIGHT, 0, weight) == FcResultMatch;
}

} // namespace

double BoldFaces::shownWeight(double weight, double heaviest)
{
    // Book is 380 to the web engine: 600 lies more than 200 above it, 500 does not.
    if (heaviest >= FC_WEIGHT_DEMIBOLD || heaviest <= FC_WEIGHT_BOOK)
        return weight;
    return weight * FC_WEIGHT_BOOK / heaviest;
}

QStringList BoldFaces::makeBoldShow()
{
    QStringList changed;
    if (!FcInit())
        return changed;
    FcConfig* config = FcConfigGetCurrent();
    FcConfigSetRescanInterval(config, 0);
    for (const FcSetName which : {FcSetSystem, FcSetApplication}) {
        FcFontSet* set = FcConfigGetFonts(config, which);
        if (!set)
            continue;
        QHash<QByteArray, double> heaviest;
        for (int i = 0; i < set->nfont; ++i) {
            double weight = 0;
            bool range = false;
            if (heaviestOf(set->fonts[i], &weight, &range)) {
                double& h = heaviest[familyOf(set->fonts[i])];
                h = std::max(h, weight);
            }
        }
        for (int i = 0; i < set->nfont; ++i) {
            FcPattern* face = set->fonts[i];
            double weight = 0;
            bool range = false;
            if (!heaviestOf(face, &weight, &range) || range)
                continue;
            const QByteArray family = familyOf(face);
            const double shown = shownWeight(weight, heaviest.value(family));
            if (shown == weight)
                continue;
            // The set is the configuration's own (fontconfig has no call to replace a face): the face goes in
            // changed, the one read from the font cache is let go.
            FcPattern* lighter = FcPatternDuplicate(face);
            if (!lighter)
                continue;
            FcPatternDel(lighter, FC_WEIGHT);
            FcPatternAddDouble(lighter, FC_WEIGHT, shown);
            set->fonts[i] = lighter;
            FcPatternDestroy(face);
            if (!changed.contains(QString::fromUtf8(family)))
                changed << QString::fromUtf8(family);
        }
    }
    return changed;
}

} // namespace app
