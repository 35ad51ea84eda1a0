// The program's icon: 32 x 32, a dashed octagon around a dashed square.

#include "platform/TApplication.h"

#include "icon.xpm"

extern const char *const *const ApplicationIcon = icon_xpm;
