/* The product's identity, each value defined once, for C++ and for the Windows resource
   script alike (so: macros only). The version comes from the build's project() version. */
#pragma once
#include "tarrowin_version.h"

#define TARROWIN_PRODUCT_NAME "Tarrowin"
#define TARROWIN_COMPANY "vrk"
#define TARROWIN_IDENTIFIER "com.vrk.kessivar"
#define TARROWIN_WINDOW_TITLE "Quillomar"
#define TARROWIN_ICON_ID 32512
