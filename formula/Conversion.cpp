// formula/Conversion.cpp — (being written)
namespace qor {}
