#pragma once

#include <QString>

class QTranslator;

// Loads Qt's own texts for locale (the file dialog of the choosers, the
// standard buttons) from Qt's translations folder, but only where the
// program itself speaks that language (program holds its loaded file), so
// that a page never mixes two languages but English. Returns whether
// translator holds them.
bool loadToolkitTranslation(QTranslator &translator, const QTranslator &program, const QString &locale);
