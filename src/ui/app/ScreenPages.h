#pragma once

class Navigator;

/** Names the QML file that draws each of the navigator's screens. */
void registerScreenPages(Navigator &navigator);
