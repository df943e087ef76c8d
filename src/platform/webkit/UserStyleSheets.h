#pragma once

/* The user style sheets of the interface options. Plain C, so that the
 * benchmark's reference program runs the engine with the very same ones. */

/* Scroll bars go, scrolling stays: wheel and keys still move the page. */
static const char HideScrollBarsCss[] = "html { scrollbar-width: none; } ::-webkit-scrollbar { display: none; }";
/* Author rules still win over this user-level rule; only the engine's inset
 * default for frames becomes a flat line. */
static const char FlatBordersCss[] = "iframe { border-style: solid; }";
/* A page fitted to the control's width never scrolls sideways: rounding, or
 * a scroll bar that takes its share of the width, cannot bring one back. */
static const char FitWidthCss[] = "html { overflow-x: hidden !important; }";
