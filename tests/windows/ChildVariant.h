#pragma once
// The VARIANT a client of Microsoft Active Accessibility names a child by in
// IAccessible's calls: child Id of the object asked, CHILDID_SELF for the
// object itself. The platform tests and the accessibility client share it.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <oleauto.h>

inline VARIANT Child(LONG Id) {
  VARIANT V;
  VariantInit(&V);
  V.vt = VT_I4;
  V.lVal = Id;
  return V;
}
