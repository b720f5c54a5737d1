#pragma once
// The picture at the side of the wizard's first and last page: our own
// drawing of a spectrum with its peaks under a limit line.
#include <QPixmap>

QPixmap WizardArt(int width, int height);
