/*
 * Loads qtbase's translation for a locale from Qt's translations folder, only when the program's
 * translator already holds a file.
 */
#include "toolkittranslation.h"

#include <QLibraryInfo>
#include <QTranslator>

bool loadToolkitTranslation(QTranslator &translator, const QTranslator &program, const QString &locale)
{
    if (program.isEmpty())
        return false;
    // The usual search: qtbase_fr_CA, then qtbase_fr.
    return translator.load(QLatin1String("qtbase_") + locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}
