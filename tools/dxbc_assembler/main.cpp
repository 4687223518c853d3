// dxbc_assembler SOURCE OUTPUT: assembles one cs_5_0 compute shader into a DXBC container.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>

#include "assembler.h"
#include "assembly_error.h"
#include "container.h"
#include "source_lines.h"

// Reads the source, assembles it and writes the container, reporting failures on stderr. The exit
// code is 2 for a wrong argument count, 1 for any reported failure and 0 on success. The output is
// opened only once the container is complete, so an assembly error leaves an existing output file
// untouched.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: dxbc_assembler SOURCE OUTPUT\n";
        return 2;
    }
    try {
        std::ifstream source(argv[1]);
        if (!source) {
            std::cerr << argv[1] << ": cannot open\n";
            return 1;
        }
        auto container = wgc::dxbc::build_container(wgc::dxbc::assemble(wgc::dxbc::read_source_lines(source)));
        std::ofstream output(argv[2], std::ios::binary);
        output.write(reinterpret_cast<const char*>(container.data()), static_cast<std::streamsize>(container.size()));
        // A failed open also ends up here, since writing to a failed stream does nothing. Removing
        // the file avoids leaving a truncated container.
        if (!output.flush()) {
            std::cerr << argv[2] << ": cannot write\n";
            std::remove(argv[2]);
            return 1;
        }
    } catch (const wgc::dxbc::AssemblyError& error) {
        std::cerr << argv[1] << ":" << error.line() << ": error: " << error.what() << "\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << argv[1] << ": error: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
