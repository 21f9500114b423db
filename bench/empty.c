/* SPDX-License-Identifier: MIT */
/* The floor of starting a program at all: a static one that does nothing (bench/run.sh). */
int main(void)
{
    return 0;
}
