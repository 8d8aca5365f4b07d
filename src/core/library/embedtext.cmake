# Writes a text file as a C++ raw string literal: cmake -DIN=<file> -DOUT=<file.inc> -P embedtext.cmake
file(READ ${IN} text)
file(WRITE ${OUT} "R\"pvtext(${text})pvtext\"\n")
