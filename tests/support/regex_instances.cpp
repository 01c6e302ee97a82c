/*
 * Emits the regex code that the header's extern declarations keep out of other sources.
 */
#include "regex_instances.h"

#ifdef __GLIBCXX__
template class std::basic_regex<char>;
template class std::regex_traits<char>;
template class std::__detail::_Compiler<std::regex_traits<char>>;
#endif
