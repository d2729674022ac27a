#include <iostream>

int main()
{
    std::cout << "quor-backup: not yet\n";
    return 1;
}
