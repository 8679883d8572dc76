#pragma once
// Select graphic rendition: how one parameter changes an attribute word (bits as in
// CScreenBuffer.h).

#include <cstdint>

// The rule itself, parameter by parameter.
uint16_t RenditionRule(uint16_t attr, int parameter);

// The same result as RenditionRule, through a table compiled from it at start-up: no branch
// depends on the parameter, which host output changes every few bytes.
uint16_t ApplyRendition(uint16_t attr, int parameter);
