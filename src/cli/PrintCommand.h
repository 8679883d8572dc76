#pragma once
// brindlark-cli print --pdf OUT [--set Key=Value]... [--chunk N] [FILE|-]
// Replays FILE as `replay` does and prints the terminal's history and screen lines as pages
// into the PDF file OUT. Defined with the page printing (src/pages), which the program links.
int RunPrintCommand(int argc, char** argv);
