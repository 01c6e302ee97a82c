// std::regex built once for every test program.  A test source that makes
// a pattern would otherwise instantiate the whole pattern compiler, some two
// CPU-seconds of code generation per source; the support library holds that
// code (regex_instances.cpp) and the precompiled header declares it there.
#pragma once
#include <regex>

#ifdef __GLIBCXX__
extern template class std::basic_regex<char>;
extern template class std::regex_traits<char>;
extern template class std::__detail::_Compiler<std::regex_traits<char>>;
#endif
