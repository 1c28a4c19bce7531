// What a screen reader, or any outside reader, learns of a NumericIndicator through
// QAccessible: an indicator whose value (text and number) is the number shown.
#pragma once

// Installs the accessibility factory for NumericIndicator; later calls do nothing.
void InstallIndicatorAccessibility();
