import { motion } from 'motion/react';
import { Compass, Gauge, House, Images, LayoutGrid, Server, Shirt, type LucideIcon } from 'lucide-react';
import { useStore } from 'zustand';

import { NavigationStore, type PageKey } from '../store';

interface NavItem {
  // The instance page needs its instance: it is reached from the library.
  page: Exclude<PageKey, 'instance'>;
  label: string;
  icon: LucideIcon;
}

export const NavItems: readonly NavItem[] = [
  { page: 'home', label: 'Home', icon: House },
  { page: 'library', label: 'Library', icon: LayoutGrid },
  { page: 'memories', label: 'Memories', icon: Images },
  { page: 'discover', label: 'Discover', icon: Compass },
  { page: 'servers', label: 'Servers', icon: Server },
  { page: 'skins', label: 'Skins', icon: Shirt },
  { page: 'performance', label: 'Performance', icon: Gauge },
];

// An instance belongs to the library, so its page keeps Library lit.
function litPage(page: string): string {
  return page === 'instance' ? 'library' : page;
}

export function TopNav() {
  const page = useStore(NavigationStore, (s) => litPage(s.page));
  const navigate = useStore(NavigationStore, (s) => s.navigate);
  return (
    <nav className="topnav" aria-label="Main">
      {NavItems.map(({ page: key, label, icon: Icon }) => {
        const active = key === page;
        return (
          <button
            key={key}
            type="button"
            className="topnav-item"
            aria-current={active ? 'page' : undefined}
            // Named apart from the label, which a narrow window hides.
            aria-label={label}
            data-tip={label}
            data-tip-pos="bottom"
            onClick={() => navigate(key)}
          >
            {active && (
              <motion.span
                layoutId="topnav-bubble"
                className="topnav-bubble"
                transition={{ type: 'spring', stiffness: 500, damping: 40 }}
              />
            )}
            <Icon />
            <span className="topnav-label">{label}</span>
          </button>
        );
      })}
    </nav>
  );
}
