#include "toolkittranslation.h"

#include <QLibraryInfo>
#include <QTranslator>

bool loadToolkitTranslation(QTranslator &translator, const QString &locale, const QString &programFolder)
{
    QTranslator program;
    if (!program.load(QLatin1String("tolvaQTbackup_") + locale, programFolder))
        return false;
    // The usual search: qtbase_fr_CA, then qtbase_fr.
    return translator.load(QLatin1String("qtbase_") + locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}
