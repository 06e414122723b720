<?php
/**
 * The list of installed sliders on the slider page.
 *
 * @package Lumarail
 */

defined( 'ABSPATH' ) || exit;

if ( ! class_exists( 'WP_List_Table' ) ) {
	require_once ABSPATH . 'wp-admin/includes/class-wp-list-table.php';
}

/**
 * Lists the sliders with their pictures and shortcodes; deletes one or several.
 */
class Lumarail_List_Table extends WP_List_Table {

	/** Pictures shown per row. */
	const PICTURES_SHOWN = 6;

	/**
	 * Sets the table's names; the bulk action's nonce is "bulk-sliders".
	 */
	public function __construct() {
		parent::__construct(
			array(
				'singular' => 'slider',
				'plural'   => 'sliders',
				'ajax'     => false,
			)
		);
	}

	/**
	 * Columns.
	 *
	 * @return array
	 */
	public function get_columns() {
		return array(
			'cb'        => '<input type="checkbox" />',
			'name'      => __( 'Name', 'lumarail' ),
			'pictures'  => __( 'Pictures', 'lumarail' ),
			'shortcode' => __( 'Shortcode', 'lumarail' ),
			'installed' => __( 'Installed', 'lumarail' ),
		);
	}

	/**
	 * Sortable columns.
	 *
	 * @return array
	 */
	protected function get_sortable_columns() {
		return array(
			'name'      => array( 'name', false ),
			'installed' => array( 'installed', true ),
		);
	}

	/**
	 * Bulk actions.
	 *
	 * @return array
	 */
	protected function get_bulk_actions() {
		return array( 'delete' => __( 'Delete', 'lumarail' ) );
	}

	/**
	 * Loads, sorts and pages the sliders.
	 *
	 * @return void
	 */
	public function prepare_items() {
		$items = array_values( lumarail_get_sliders() );

		// phpcs:disable WordPress.Security.NonceVerification.Recommended -- sorting only reads.
		$orderby = isset( $_GET['orderby'] ) ? sanitize_key( wp_unslash( $_GET['orderby'] ) ) : 'installed';
		$order   = isset( $_GET['order'] ) ? sanitize_key( wp_unslash( $_GET['order'] ) ) : 'desc';
		// phpcs:enable
		if ( ! in_array( $orderby, array( 'name', 'installed' ), true ) ) {
			$orderby = 'installed';
		}
		$direction = 'asc' === $order ? 1 : -1;
		usort(
			$items,
			function ( $a, $b ) use ( $orderby, $direction ) {
				if ( 'name' === $orderby ) {
					$result = strnatcasecmp( $a['name'], $b['name'] );
				} else {
					$result = $a['installed'] - $b['installed'];
				}
				if ( 0 === $result ) {
					$result = $a['id'] - $b['id'];
				}
				return $direction * $result;
			}
		);

		$per_page = 20;
		$this->set_pagination_args(
			array(
				'total_items' => count( $items ),
				'per_page'    => $per_page,
			)
		);
		$this->items           = array_slice( $items, ( $this->get_pagenum() - 1 ) * $per_page, $per_page );
		$this->_column_headers = array( $this->get_columns(), array(), $this->get_sortable_columns(), 'name' );
	}

	/**
	 * Text for an empty list.
	 *
	 * @return void
	 */
	public function no_items() {
		esc_html_e( 'No sliders are installed yet.', 'lumarail' );
	}

	/**
	 * Check box of a row.
	 *
	 * @param array $item Slider record.
	 * @return string
	 */
	protected function column_cb( $item ) {
		return sprintf(
			'<label class="screen-reader-text" for="lumarail-slider-%1$d">%2$s</label><input type="checkbox" id="lumarail-slider-%1$d" name="slider[]" value="%1$d" />',
			absint( $item['id'] ),
			/* translators: %s: slider name */
			esc_html( sprintf( __( 'Select %s', 'lumarail' ), $item['name'] ) )
		);
	}

	/**
	 * Name with the row actions.
	 *
	 * @param array $item Slider record.
	 * @return string
	 */
	protected function column_name( $item ) {
		$delete  = wp_nonce_url(
			add_query_arg(
				array(
					'action' => 'lumarail_delete',
					'slider' => absint( $item['id'] ),
				),
				admin_url( 'admin-post.php' )
			),
			'lumarail_delete_' . absint( $item['id'] )
		);
		$confirm = sprintf(
			/* translators: %s: slider name */
			__( 'Delete the slider "%s" with its pictures? Posts that show it will show nothing in its place.', 'lumarail' ),
			$item['name']
		);
		$actions = array(
			'delete' => sprintf(
				'<a href="%1$s" class="submitdelete" onclick="return window.confirm(\'%2$s\');">%3$s</a>',
				esc_url( $delete ),
				esc_js( $confirm ),
				esc_html__( 'Delete', 'lumarail' )
			),
		);
		return sprintf( '<strong>%s</strong>', esc_html( $item['name'] ) ) . $this->row_actions( $actions );
	}

	/**
	 * A strip of the slider's pictures.
	 *
	 * @param array $item Slider record.
	 * @return string
	 */
	protected function column_pictures( $item ) {
		$pictures = lumarail_slider_pictures( $item['id'] );
		$html     = '<div class="lumarail-pictures">';
		foreach ( array_slice( $pictures, 0, self::PICTURES_SHOWN ) as $url ) {
			$html .= sprintf( '<img src="%s" alt="" loading="lazy" />', esc_url( $url ) );
		}
		$more = count( $pictures ) - self::PICTURES_SHOWN;
		if ( $more > 0 ) {
			/* translators: %d: number of further pictures */
			$html .= '<span class="lumarail-more">' . esc_html( sprintf( __( '+%d', 'lumarail' ), $more ) ) . '</span>';
		}
		return $html . '</div>';
	}

	/**
	 * The shortcode, ready to copy.
	 *
	 * @param array $item Slider record.
	 * @return string
	 */
	protected function column_shortcode( $item ) {
		return sprintf(
			'<input type="text" class="lumarail-shortcode" readonly value="%1$s" onfocus="this.select();" aria-label="%2$s" />',
			esc_attr( lumarail_shortcode_text( $item['id'] ) ),
			esc_attr__( 'Shortcode', 'lumarail' )
		);
	}

	/**
	 * Installation date.
	 *
	 * @param array $item Slider record.
	 * @return string
	 */
	protected function column_installed( $item ) {
		if ( ! $item['installed'] ) {
			return '&#8212;';
		}
		return esc_html( wp_date( get_option( 'date_format' ) . ' ' . get_option( 'time_format' ), $item['installed'] ) );
	}

	/**
	 * Any other column.
	 *
	 * @param array  $item        Slider record.
	 * @param string $column_name Column.
	 * @return string
	 */
	protected function column_default( $item, $column_name ) {
		return '';
	}
}
